// What the window keeps between sessions, sorting by time, and what it offers keyboard and
// screen-reader users: shortcuts, tab order, accessible names.

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QMap>
#include <QSplitter>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "Platform/Runners/Gui/DetailsPane.h"
#include "Platform/TestFramework/TestResult.h"
#include "tests/Platform/Runners/RunnerWindowFixture.h"

namespace {

// Checks what one session hands to the next, and how the window serves keyboard and screen-reader
// users. A session is a window opened by the fixture: closing it saves its state and opening
// another reads it, so close() must come before the second Open(). Some tests write the saved
// state themselves before opening. The keyboard tests make the window active first, as focus and
// shortcuts depend on it, and then follow a chain of steps in which each starts from what the one
// before left. The helper here finds a splitter by its object name, which must exist.
QList<int> SplitterSizes(const TGUITestRunner& aWindow, const char* aName)
{
    return aWindow.findChild<QSplitter*>(QLatin1String(aName))->sizes();
}

// Names in the order the tests ran. A run must have ended first, as the result is used without a
// check for null.
std::vector<std::string> RanTests(const TGUITestRunner& aWindow)
{
    std::vector<std::string> ran;
    for (const TTestRun& run : aWindow.LastResult()->GetRuns())
        ran.push_back(run.TestName);
    return ran;
}

TEST_F(RunnerWindowTest, ASessionStartsAsTheLastOneLeftTheWindow)
{
    Open();
    FWindow->resize(720, 540);
    QTest::qWait(20);
    // These sizes are requests: a splitter fits them to the room it has and to its parts' minimum
    // sizes. That is why the sizes are read back below and those are compared, not these numbers.
    FWindow->findChild<QSplitter*>("treeSplitter")->setSizes({150, 250});
    FWindow->findChild<QSplitter*>("detailsSplitter")->setSizes({200, 400});
    TestNamed("TestAlone").setCheckState(NameColumn, Qt::Unchecked);
    FWindow->FilterBox().setText(QStringLiteral("Sample"));
    FWindow->OnlyFailuresAction().setChecked(true);
    FWindow->Tree().sortByColumn(DurationColumn, Qt::DescendingOrder);
    QTest::qWait(20); // the filter's note shows: the layout settles
    const QList<int> treeSizes = SplitterSizes(*FWindow, "treeSplitter");
    const QList<int> detailsSizes = SplitterSizes(*FWindow, "detailsSplitter");
    // Ends the first session while its window still exists, so its state is saved before the next
    // window is built.
    FWindow->close();

    Open();
    QTest::qWait(20);
    EXPECT_EQ(FWindow->size(), QSize(720, 540));
    EXPECT_EQ(SplitterSizes(*FWindow, "treeSplitter"), treeSizes);
    EXPECT_EQ(SplitterSizes(*FWindow, "detailsSplitter"), detailsSizes);
    // The unticked TestAlone is the one missing.
    EXPECT_EQ(TickedTests(), (QStringList{"TestPasses", "TestFailsAssertion", "TestRaisesException"}));
    EXPECT_EQ(FWindow->FilterBox().text(), QStringLiteral("Sample"));
    EXPECT_TRUE(FWindow->OnlyFailuresAction().isChecked());
    EXPECT_EQ(FWindow->Tree().header()->sortIndicatorSection(), int(DurationColumn));
    EXPECT_EQ(FWindow->Tree().header()->sortIndicatorOrder(), Qt::DescendingOrder);
    // Results are not kept: the new session has run nothing.
    EXPECT_EQ(MarkOf(TestNamed("TestFailsAssertion")), TNodeMark::None);
}

TEST_F(RunnerWindowTest, SavedTicksOfTestsNoLongerRegisteredAreIgnored)
{
    TRunnerState saved;
    // Three kinds of name: a test that is gone, one that exists, and one without its class. Only
    // the second has an effect. "TestAlone" is not the full name of a test, so that test keeps its
    // tick.
    saved.UntickedTests = {"TGone.TestNoMore", "TSampleTests.TestPasses", "TestAlone"};
    ASSERT_TRUE(SaveRunnerState(saved));
    Open();
    EXPECT_EQ(TickedTests(), (QStringList{"TestFailsAssertion", "TestRaisesException", "TestAlone"}));
}

TEST_F(RunnerWindowTest, NowRunsEveryTestWhateverTheSessionKeptOfTicksAndFilter)
{
    TRunnerState saved;
    // Applied, the saved state would leave only TestAlone to run. A count of 4 shows that neither
    // the tick nor the filter was used.
    saved.UntickedTests = {"TSampleTests.TestPasses"};
    saved.FilterText = QStringLiteral("Alone");
    ASSERT_TRUE(SaveRunnerState(saved));
    Open({"TestQuillmark", "--now"});
    // Gives the event loop up to five seconds, so it does not matter whether the run starts inside
    // Open() or after it.
    ASSERT_TRUE(QTest::qWaitFor([this] { return FWindow->LastResult() != nullptr; }, 5000));
    EXPECT_EQ(FWindow->LastResult()->RunCount(), 4);
}

TEST_F(RunnerWindowTest, ClickingTheTimeHeaderSortsByDurationAndTheTestHeaderRestoresTheOrder)
{
    Open();
    // The sleep makes TestPasses the slowest of its suite, and its suite slower than the other, so
    // the order by time is known in advance.
    TSampleTests::DuringPassingTest = [] { QThread::msleep(40); }; // the slowest test
    FWindow->RunAction().trigger();
    QHeaderView& header = *FWindow->Tree().header();
    // Clicks the middle of the section as a user would, so the header's own handling picks the
    // direction. The position is in viewport coordinates.
    const auto click = [&header](int aColumn) {
        const QPoint at(header.sectionViewportPosition(aColumn) + header.sectionSize(aColumn) / 2, header.height() / 2);
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {}, at);
    };
    // The clicks build on each other: slowest first, then the same column reversed, then back to
    // the order of registration. Each row gives the suites under the root and the tests in the
    // first suite.
    const struct {
        int Column;
        QStringList Suites;
        QStringList SampleTests;
    } clicks[] = {
        // The first click on Time puts the slowest first.
        {DurationColumn, {Sample, Other}, {"TestPasses", "TestFailsAssertion", "TestRaisesException"}},
        {DurationColumn, {Other, Sample}, {"TestFailsAssertion", "TestRaisesException", "TestPasses"}},
        {NameColumn, {Sample, Other}, {"TestPasses", "TestFailsAssertion", "TestRaisesException"}},
    };
    for (const auto& row : clicks) {
        click(row.Column);
        EXPECT_EQ(ChildNames(Root()), row.Suites) << row.Column;
        const QStringList tests = ChildNames(Suite(Sample));
        if (row.Column == DurationColumn) {
            // The two quick tests may take the same time; the slow one's place is what counts.
            EXPECT_EQ(tests.indexOf("TestPasses"), row.SampleTests.indexOf("TestPasses"))
                << tests.join(' ').toStdString();
        } else {
            EXPECT_EQ(tests, row.SampleTests);
        }
        // Detail rows keep the order they were written in, whatever the sort.
        EXPECT_EQ(DetailTexts(TestNamed("TestRaisesException")),
                  (QStringList{"Message: server went away", "Exception class: Exception", "Calls (2)"}));
    }
    // Sorted by time, a run still runs in the registry's order.
    click(DurationColumn);
    // Only the order of this run matters, so it goes without the sleep.
    TSampleTests::DuringPassingTest = nullptr;
    FWindow->RunAction().trigger();
    EXPECT_EQ(RanTests(*FWindow),
              (std::vector<std::string>{"TestPasses", "TestFailsAssertion", "TestRaisesException", "TestAlone"}));
}

// Keeps only the children with the role of a tree item, as a tree view also reports its header
// cells as children. The result is empty if the tree has no accessible interface, which then fails
// each pattern.
QStringList AccessibleRowNames(QTreeWidget& aTree)
{
    QStringList names;
    QAccessibleInterface* tree = QAccessible::queryAccessibleInterface(&aTree);
    for (int index = 0; tree != nullptr && index < tree->childCount(); ++index) {
        QAccessibleInterface* child = tree->child(index);
        if (child != nullptr && child->role() == QAccessible::TreeItem)
            names << child->text(QAccessible::Name);
    }
    return names;
}

TEST_F(RunnerWindowTest, RowsTellScreenReadersTheirNameResultAndTime)
{
    Open();
    const QString time = QStringLiteral("[0-9]+\\.[0-9]{3} s");
    // The cases share one window and build on each other: the third needs the results of the
    // second to have something from an earlier run. The patterns are anchored at both ends, so the
    // one for TestAlone also fails if "earlier run" is added to its name.
    const struct {
        const char* Case;
        std::function<void()> Before;
        QStringList Names; // patterns every one of which some row's name matches
    } cases[] = {
        {"before any run", [] {}, {"^All Tests, not run$", "^TestAlone, not run$"}},
        {"after a run",
         [this] { FWindow->RunAction().trigger(); },
         {"^All Tests, error, " + time + "$", "^TSampleTests, error, " + time + "$",
          "^TestFailsAssertion, failed, " + time + "$", "^TestAlone, passed, " + time + "$"}},
        {"after a run of one test",
         [this] {
             // Only this test runs, so the other suite and its tests keep their results and must
             // say that these are old.
             FWindow->Tree().setCurrentItem(&TestNamed("TestAlone"));
             FWindow->RunHighlightedAction().trigger();
         },
         {"^TestFailsAssertion, failed, " + time + ", earlier run$", "^TestAlone, passed, " + time + "$",
          "^TSampleTests, error, " + time + ", earlier run$"}},
    };
    for (const auto& row : cases) {
        row.Before();
        const QStringList names = AccessibleRowNames(FWindow->Tree());
        for (const QString& pattern : row.Names) {
            const QRegularExpression expected(pattern);
            // One matching name is enough, since the list may also hold the cells of other
            // columns.
            EXPECT_TRUE(std::any_of(names.begin(), names.end(),
                                    [&expected](const QString& aName) { return expected.match(aName).hasMatch(); }))
                << row.Case << ": no row named like " << pattern.toStdString() << " in "
                << names.join(" | ").toStdString();
        }
    }
    for (QWidget* field :
         std::initializer_list<QWidget*>{&FWindow->FilterBox(), &FWindow->SearchBox(), &FWindow->Tree(),
                                         &FWindow->Log(), &FWindow->Details().TextView()})
        EXPECT_FALSE(field->accessibleName().isEmpty()) << field->objectName().toStdString();
}

// Collects the menu bar's commands and then those of the tree's context menu, without separators.
// Each entry of the bar must have a menu, and submenus are not entered. An action that is in both
// places is listed twice.
std::vector<QAction*> MenuCommands(const TGUITestRunner& aWindow)
{
    std::vector<QAction*> commands;
    for (QAction* entry : aWindow.menuBar()->actions()) {
        for (QAction* action : entry->menu()->actions()) {
            if (!action->isSeparator())
                commands.push_back(action);
        }
    }
    for (QAction* action : aWindow.TreeMenu().actions()) {
        if (!action->isSeparator())
            commands.push_back(action);
    }
    return commands;
}

TEST_F(RunnerWindowTest, EveryCommandHasItsOwnShortcutShownInItsTooltip)
{
    Open();
    QMap<QString, QAction*> owners;
    for (QAction* command : MenuCommands(*FWindow)) {
        // The ampersand only marks the mnemonic letter and would clutter the failure message.
        const std::string name = command->text().remove('&').toStdString();
        // The native form is the one the tooltip must end with, in brackets.
        const QString keys = command->shortcut().toString(QKeySequence::NativeText);
        EXPECT_FALSE(keys.isEmpty()) << name;
        EXPECT_TRUE(command->toolTip().endsWith(" (" + keys + ")")) << name << ": " << command->toolTip().toStdString();
        // The context menu's Run is the one copy of another command's keys.
        if (command == &FWindow->RunRowAction())
            continue;
        // The default is the command itself, so keys not yet taken pass, and so does the same
        // action met again in the context menu. Only another action with the same keys fails.
        EXPECT_EQ(owners.value(keys, command), command) << keys.toStdString() << " is taken twice";
        owners.insert(keys, command);
    }
    EXPECT_EQ(FWindow->RunRowAction().shortcut(), FWindow->RunHighlightedAction().shortcut());
    // Qt triggers neither of two actions whose shortcuts are ambiguous. The copy is therefore
    // limited to its own widget, which leaves the keys to the main command.
    EXPECT_EQ(FWindow->RunRowAction().shortcutContext(), Qt::WidgetShortcut);
}

TEST_F(RunnerWindowTest, KeysOnTheTreeTriggerTheirCommands)
{
    Open();
    QApplication::setActiveWindow(FWindow.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
    QWidget* tree = &FWindow->Tree();
    // Takes the focus back before each key, because the last rows move it to the filter and the
    // search box.
    const auto press = [tree](Qt::Key aKey, Qt::KeyboardModifiers aModifiers) {
        tree->setFocus();
        QTest::keyClick(tree, aKey, aModifiers);
    };
    // The rows must stay in this order. Ctrl+R leaves the first failure selected, F8 moves to the
    // second and Shift+F8 back, so F9 runs one test. Running the failed ones then gives 2. The
    // tick commands follow the same way: one, all, the two failed, one, none.
    const struct {
        const char* Keys;
        Qt::Key Key;
        Qt::KeyboardModifiers Modifiers;
        std::function<bool()> Done;
    } cases[] = {
        {"Ctrl+R runs", Qt::Key_R, Qt::ControlModifier,
         [this] { return FWindow->LastResult() != nullptr && FWindow->LastResult()->RunCount() == 4; }},
        // The run ended on its first failure.
        {"F8 goes to the next failure", Qt::Key_F8, Qt::NoModifier,
         [this] { return FWindow->Tree().currentItem() == &TestNamed("TestRaisesException"); }},
        {"Shift+F8 goes back", Qt::Key_F8, Qt::ShiftModifier,
         [this] { return FWindow->Tree().currentItem() == &TestNamed("TestFailsAssertion"); }},
        {"F9 runs the highlighted test", Qt::Key_F9, Qt::NoModifier,
         [this] { return FWindow->LastResult()->RunCount() == 1; }},
        {"Ctrl+Shift+R runs the failed ones", Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier,
         [this] { return FWindow->LastResult()->RunCount() == 2; }},
        {"Ctrl+T ticks only this", Qt::Key_T, Qt::ControlModifier,
         [this] { return TickedTests() == QStringList{"TestFailsAssertion"}; }},
        {"Ctrl+Shift+A ticks all", Qt::Key_A, Qt::ControlModifier | Qt::ShiftModifier,
         [this] { return TickedTests() == AllTests; }},
        {"Ctrl+Shift+F ticks the failed", Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier,
         [this] {
             // The tick on the failed tests replaces the four set by the row before; it is not
             // added to them.
             return TickedTests() == QStringList{"TestFailsAssertion", "TestRaisesException"};
         }},
        {"Ctrl+Shift+T unticks the others", Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier,
         [this] { return TickedTests() == QStringList{"TestFailsAssertion"}; }},
        {"Ctrl+Shift+N unticks all", Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier,
         [this] { return TickedTests().isEmpty(); }},
        {"Ctrl+Shift+E shows only failures", Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier,
         [this] {
             // Looks at the rows in view, as the row before has unticked every test and the view
             // does not depend on ticks.
             return TestsInView() == QStringList{"TestFailsAssertion", "TestRaisesException"};
         }},
        {"Ctrl+- collapses", Qt::Key_Minus, Qt::ControlModifier, [this] { return !Suite(Sample).isExpanded(); }},
        {"Ctrl++ expands", Qt::Key_Plus, Qt::ControlModifier, [this] { return Suite(Sample).isExpanded(); }},
        {"Ctrl+L goes to the filter", Qt::Key_L, Qt::ControlModifier,
         [this] { return QApplication::focusWidget() == &FWindow->FilterBox(); }},
        {"Ctrl+F goes to the search", Qt::Key_F, Qt::ControlModifier,
         [this] { return QApplication::focusWidget() == &FWindow->SearchBox(); }},
    };
    for (const auto& row : cases) {
        press(row.Key, row.Modifiers);
        // Checked right after the key press, so a command has to finish its work, a run included,
        // before keyClick() returns.
        EXPECT_TRUE(row.Done()) << row.Keys;
    }
}

TEST_F(RunnerWindowTest, TheTreeHasTheFocusFirstAndTabFollowsTheLayout)
{
    Open();
    QApplication::setActiveWindow(FWindow.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
    // Read before anything sets the focus, so it shows where the window itself puts it.
    EXPECT_EQ(QApplication::focusWidget(), &FWindow->Tree());

    // Starts from the filter box, so the first Tab has to reach the button for showing only
    // failures.
    FWindow->FilterBox().setFocus();
    const std::vector<QWidget*> order{
        &FWindow->OnlyFailuresButton(),   &FWindow->Tree(), &FWindow->SearchBox(),  &FWindow->Details().TextView(),
        &FWindow->Details().CopyButton(), &FWindow->Log(),  &FWindow->CloseButton()};
    for (QWidget* expected : order) {
        // Tab goes to whatever has the focus now, not to the widget expected last, so one wrong
        // stop can make the later ones fail as well. The text views on the way must pass Tab on.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), expected)
            << "expected " << expected->objectName().toStdString() << ", got "
            << (QApplication::focusWidget() != nullptr ? QApplication::focusWidget()->objectName().toStdString()
                                                       : "none");
    }
}

} // namespace
