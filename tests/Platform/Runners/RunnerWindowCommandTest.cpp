// The window's commands, each over a table of cases: Copy, the details pane, the search box,
// next and previous failure, the "only failures and errors" toggle, the tick commands, expand
// and collapse, the context menu, Open source, and the "not run" count.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "Platform/Runners/Gui/DetailsPane.h"
#include "Platform/Runners/Gui/RunCountsBar.h"
#include "Platform/TestFramework/SecondsText.h"
#include "Platform/TestFramework/TestResult.h"
#include "tests/Platform/Runners/RunnerWindowFixture.h"

namespace {

// Drives the runner window through its actions and through real mouse and key events, then
// compares what the tree, panes, labels, clipboard and status bar show. Most tests open the
// window, run the four sample tests, make a row current and trigger a command, which acts on that
// current row. Tables hold their rows as functions, so a node is looked up only when its case
// comes up. Cases in one table share a window, so state left by one case carries into the next
// unless the loop resets it. A derived fixture adds a scripted editor for the source commands.
class RunnerCommandTest : public RunnerWindowTest {
protected:
    // The window after a run of the four sample tests: one passed in each suite, one failure,
    // one error.
    void OpenAfterARun()
    {
        Open();
        // The trigger returns only once the run is over, so callers can read results and detail
        // rows straight away.
        FWindow->RunAction().trigger();
    }
    QString TimeOf(const QString& aTest) const
    {
        // Needs a finished run and a test node: neither the last result nor the node's test is
        // checked for null. The measured time differs from run to run, so the expected text is
        // built from the recorded value.
        const TTestRun* run = FWindow->LastResult()->FindRun(*FWindow->Tree().TestOf(&TestNamed(aTest)));
        return run != nullptr ? QString::fromStdString(DurationText(run->ElapsedSeconds)) : QStringLiteral("<not run>");
    }
    QString Location() const
    {
        // The line comes from a constant of the sample tests, so expected texts follow when that
        // file shifts.
        return QStringLiteral("Unit: SampleTests.cpp, method: TSampleTests::TestFailsAssertion, line %1")
            .arg(TSampleTests::FailingAssertionLine);
    }
    void Select(QTreeWidgetItem& anItem) { FWindow->Tree().setCurrentItem(&anItem); }
    // As the platform delivers one: press and release, then the double click.
    void DoubleClick(QTreeWidgetItem& anItem)
    {
        QWidget* viewport = FWindow->Tree().viewport();
        // The rectangle is in viewport coordinates, which is why the events go to the viewport and
        // not to the tree. The row must be unfolded into view, or there is no place to click.
        const QPoint at = FWindow->Tree().visualItemRect(&anItem).center();
        QTest::mouseClick(viewport, Qt::LeftButton, {}, at);
        QTest::mouseDClick(viewport, Qt::LeftButton, {}, at);
    }
    QString Status() const { return FWindow->statusBar()->currentMessage(); }
};

TEST_F(RunnerCommandTest, CopyPutsTheSelectedRowOnTheClipboard)
{
    OpenAfterARun();
    const QString calls = QString::fromStdString(TSampleTests::PassingTestCall);
    const QString failing = QString::fromStdString(TSampleTests::FailingCall);
    const struct {
        const char* Case;
        std::function<QTreeWidgetItem&()> Row;
        QString Copied;
    } cases[] = {
        {"failed test", [this]() -> QTreeWidgetItem& { return TestNamed("TestFailsAssertion"); },
         "TSampleTests.TestFailsAssertion: failed\nMessage: values differ\n"
         "Exception class: EAssertionFailedError\n" +
             Location()},
        {"test in error", [this]() -> QTreeWidgetItem& { return TestNamed("TestRaisesException"); },
         "TSampleTests.TestRaisesException: error\nMessage: server went away\nException class: Exception"},
        {"passed test", [this]() -> QTreeWidgetItem& { return TestNamed("TestPasses"); },
         "TSampleTests.TestPasses: passed"},
        {"message row", [this]() -> QTreeWidgetItem& { return DetailRow("TestFailsAssertion", "Message"); },
         "Message: values differ"},
        {"calls row", [this]() -> QTreeWidgetItem& { return DetailRow("TestRaisesException", "Calls"); },
         "Calls (2)\n  " + calls + "\n  " + failing},
        {"suite", [this]() -> QTreeWidgetItem& { return Suite(Sample); },
         "TSampleTests: 1 passed, 1 failed, 1 in error, 0 not run"},
        {"root", [this]() -> QTreeWidgetItem& { return Root(); },
         "All Tests: 2 passed, 1 failed, 1 in error, 0 not run"},
    };
    for (const auto& row : cases) {
        Select(row.Row());
        // Without this, a Copy that did nothing could pass on text left by the case before.
        QApplication::clipboard()->clear();
        FWindow->CopyAction().trigger();
        EXPECT_EQ(QApplication::clipboard()->text(), row.Copied) << row.Case;
    }

    // A result kept from an earlier run says so; a test never run says that.
    Select(TestNamed("TestAlone"));
    // This run holds TestAlone only. TestPasses keeps its result from the full run, which is what
    // the ", earlier run" suffix marks.
    FWindow->RunHighlightedAction().trigger();
    Select(TestNamed("TestPasses"));
    FWindow->CopyAction().trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("TSampleTests.TestPasses: passed, earlier run"));
}

TEST_F(RunnerCommandTest, DetailsPaneShowsTheSelectedNode)
{
    Open();
    // Nothing has been selected yet: a fresh window describes the root.
    EXPECT_EQ(FWindow->Details().Text(),
              QStringLiteral("All Tests\n4 tests: 0 passed, 0 failed, 0 in error, 4 not run"));
    Select(TestNamed("TestAlone"));
    EXPECT_EQ(FWindow->Details().Text(), QStringLiteral("TOtherSampleTests.TestAlone\nResult: not run"));
    FWindow->RunAction().trigger();

    // Shared by two cases, since a detail row must show exactly what its test shows. The line
    // number appears twice, once in the location text and once after the source path.
    const auto failed = [this] {
        return "TSampleTests.TestFailsAssertion\nResult: failed, " + TimeOf("TestFailsAssertion") +
               "\nMessage: values differ\nException class: EAssertionFailedError\n" + Location() +
               QStringLiteral("\nSource: %1:%2")
                   .arg(QString::fromLocal8Bit(TSampleTests::SourceFile))
                   .arg(TSampleTests::FailingAssertionLine);
    };
    const struct {
        const char* Case;
        std::function<QTreeWidgetItem&()> Row;
        std::function<QString()> Shown;
    } cases[] = {
        {"failed test", [this]() -> QTreeWidgetItem& { return TestNamed("TestFailsAssertion"); }, failed},
        {"its message row", [this]() -> QTreeWidgetItem& { return DetailRow("TestFailsAssertion", "Message"); },
         failed},
        {"test in error", [this]() -> QTreeWidgetItem& { return TestNamed("TestRaisesException"); },
         [this] {
             return "TSampleTests.TestRaisesException\nResult: error, " + TimeOf("TestRaisesException") +
                    "\nMessage: server went away\nException class: Exception\n\nCalls (2):\n  " +
                    QString::fromStdString(TSampleTests::PassingTestCall) + "\n  " +
                    QString::fromStdString(TSampleTests::FailingCall);
         }},
        {"suite", [this]() -> QTreeWidgetItem& { return Suite(Sample); },
         [this] {
             // The suite's time is read back from its tree row, so pane and tree have to agree on
             // it.
             return "TSampleTests\n3 tests: 1 passed, 1 failed, 1 in error, 0 not run\nTime of its tests: " +
                    QString::fromStdString(DurationText(SecondsOf(Suite(Sample))));
         }},
    };
    for (const auto& row : cases) {
        Select(row.Row());
        EXPECT_EQ(FWindow->Details().Text(), row.Shown()) << row.Case;
    }

    // The pane follows the runs; its text can be selected and copied.
    Select(TestNamed("TestAlone"));
    // Leaves the three tests of the other suite out of the last run, hence "3 of them" below.
    FWindow->RunHighlightedAction().trigger();
    Select(Suite(Sample));
    EXPECT_TRUE(FWindow->Details().Text().endsWith("3 of them show an earlier run's result"))
        << FWindow->Details().Text().toStdString();
    QPlainTextEdit& text = FWindow->Details().TextView();
    EXPECT_TRUE(text.textInteractionFlags() & Qt::TextSelectableByMouse);
    EXPECT_TRUE(text.textInteractionFlags() & Qt::TextSelectableByKeyboard);
    QApplication::clipboard()->clear();
    // With nothing selected the button copies the whole text; the second click further down, with
    // a selection, copies just that.
    FWindow->Details().CopyButton().click();
    EXPECT_EQ(QApplication::clipboard()->text(), FWindow->Details().Text());
    // textCursor() hands out a copy, so moving it changes nothing on screen until setTextCursor
    // puts it back. Start, then end of line with the anchor kept, selects the first line.
    QTextCursor selection = text.textCursor();
    selection.movePosition(QTextCursor::Start);
    selection.movePosition(QTextCursor::EndOfLine, QTextCursor::KeepAnchor);
    text.setTextCursor(selection);
    FWindow->Details().CopyButton().click();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("TSampleTests"));
}

TEST_F(RunnerCommandTest, SearchFindsInTheDetailsThenTheLogAndGoesRound)
{
    OpenAfterARun();
    Select(TestNamed("TestRaisesException"));
    QPlainTextEdit* details = &FWindow->Details().TextView();
    QPlainTextEdit* log = &FWindow->Log();
    const struct {
        const char* Text;
        const char* Count;
    } counts[] = {{"", ""},
                  {"zzz", "No match"},
                  {"raises", "2 matches"},
                  {"RAISES", "2 matches"},
                  {"server went away", "1 match"}};
    // "raises" and "RAISES" give the same count, so case is ignored.
    for (const auto& row : counts) {
        FWindow->SearchBox().setText(QString::fromLatin1(row.Text));
        EXPECT_EQ(FWindow->SearchCount().text(), QString::fromLatin1(row.Count)) << row.Text;
        // Each match is highlighted in one of the two fields, so the highlights must add up to the
        // number that opens the count text. "No match" and the empty text both convert to 0.
        EXPECT_EQ(details->extraSelections().size() + log->extraSelections().size(),
                  QString::fromLatin1(row.Count).split(' ').first().toInt())
            << row.Text;
    }

    // Typing a new text starts the search afresh, so the first Find next lands on match 1. One
    // match is in the details and one in the log, which makes the third step wrap from the log
    // back to the details.
    FWindow->SearchBox().setText(QStringLiteral("raises"));
    const struct {
        QAction* Command;
        QPlainTextEdit* Field;
        const char* Count;
    } steps[] = {{&FWindow->FindNextAction(), details, "1 of 2"},
                 {&FWindow->FindNextAction(), log, "2 of 2"},
                 {&FWindow->FindNextAction(), details, "1 of 2"},
                 {&FWindow->FindPreviousAction(), log, "2 of 2"},
                 {&FWindow->FindPreviousAction(), details, "1 of 2"}};
    for (const auto& step : steps) {
        step.Command->trigger();
        EXPECT_EQ(FWindow->SearchCount().text(), QString::fromLatin1(step.Count));
        // Lowered because the match keeps the spelling of the field, which may differ in case from
        // the search text.
        EXPECT_EQ(step.Field->textCursor().selectedText().toLower(), QStringLiteral("raises"));
    }
    // Enter in the box is Find next; Ctrl+F puts the focus there.
    QApplication::setActiveWindow(FWindow.get());
    FWindow->FindAction().trigger();
    // Qt reports a focus widget only for an active window, hence the activation above.
    EXPECT_EQ(QApplication::focusWidget(), &FWindow->SearchBox());
    // The steps ended on "1 of 2" and moving the focus keeps that position, so Enter goes on to
    // the second match.
    QTest::keyClick(&FWindow->SearchBox(), Qt::Key_Return);
    EXPECT_EQ(FWindow->SearchCount().text(), QStringLiteral("2 of 2"));
}

TEST_F(RunnerCommandTest, NextAndPreviousFailureGoRoundTheFailuresInView)
{
    Open();
    // Before the first run there is nothing to go to, and the command says so in the status bar.
    FWindow->NextFailureAction().trigger();
    EXPECT_EQ(Status(), QStringLiteral("No test in view shows a failure or an error"));
    FWindow->RunAction().trigger();
    // The two failures are neighbours in the tree, so next from the second and previous from the
    // first both wrap. A detail row counts as its test: previous from the message of
    // TestRaisesException goes to TestFailsAssertion, not to its own parent.
    const struct {
        std::function<QTreeWidgetItem&()> From;
        QAction* Command;
        const char* Lands;
    } cases[] = {
        {[this]() -> QTreeWidgetItem& { return Root(); }, &FWindow->NextFailureAction(), "TestFailsAssertion"},
        {[this]() -> QTreeWidgetItem& { return TestNamed("TestFailsAssertion"); }, &FWindow->NextFailureAction(),
         "TestRaisesException"},
        {[this]() -> QTreeWidgetItem& { return TestNamed("TestRaisesException"); }, &FWindow->NextFailureAction(),
         "TestFailsAssertion"},
        {[this]() -> QTreeWidgetItem& { return TestNamed("TestAlone"); }, &FWindow->NextFailureAction(),
         "TestFailsAssertion"},
        {[this]() -> QTreeWidgetItem& { return TestNamed("TestFailsAssertion"); }, &FWindow->PreviousFailureAction(),
         "TestRaisesException"},
        {[this]() -> QTreeWidgetItem& { return DetailRow("TestRaisesException", "Message"); },
         &FWindow->PreviousFailureAction(), "TestFailsAssertion"},
        {[this]() -> QTreeWidgetItem& { return DetailRow("TestFailsAssertion", "Message"); },
         &FWindow->NextFailureAction(), "TestRaisesException"},
    };
    for (const auto& row : cases) {
        Select(row.From());
        row.Command->trigger();
        EXPECT_EQ(FWindow->Tree().currentItem(), &TestNamed(row.Lands)) << row.Lands;
    }
    // Only the failures in view count.
    FWindow->FilterBox().setText(QStringLiteral("Raises"));
    // The last case ended on TestRaisesException; starting from the root proves that the command
    // moved there itself.
    Select(Root());
    FWindow->NextFailureAction().trigger();
    // With one failure in view, the second step goes round and lands on the same test.
    FWindow->NextFailureAction().trigger();
    EXPECT_EQ(FWindow->Tree().currentItem(), &TestNamed("TestRaisesException"));
}

TEST_F(RunnerCommandTest, OnlyFailuresAndErrorsShowsWhatFailedWithTheFilter)
{
    Open();
    // Switched on before any run, the toggle hides every test, and the note has to explain the
    // empty tree.
    FWindow->OnlyFailuresAction().setChecked(true);
    EXPECT_EQ(TestsInView(), QStringList());
    EXPECT_EQ(FWindow->FilterNote().text(), QStringLiteral("No test shows a failure or an error"));
    FWindow->OnlyFailuresAction().setChecked(false);
    FWindow->RunAction().trigger();

    const struct {
        bool Only;
        const char* Filter;
        QStringList InView;
        const char* Note; // null: none shows
    } cases[] = {
        {true, "", {"TestFailsAssertion", "TestRaisesException"}, nullptr},
        {true, "fails", {"TestFailsAssertion"}, nullptr},
        {true, "Alone", {}, "No failure or error matches \"Alone\""},
        {false, "Alone", {"TestAlone"}, nullptr},
        {false, "", AllTests, nullptr},
    };
    // Toggle and filter are both set for each row, so no case inherits half of its state.
    for (const auto& row : cases) {
        FWindow->OnlyFailuresAction().setChecked(row.Only);
        FWindow->FilterBox().setText(QString::fromLatin1(row.Filter));
        EXPECT_EQ(TestsInView(), row.InView) << row.Only << " " << row.Filter;
        // isVisible() is true only while the window itself is shown, which Open() takes care of.
        EXPECT_EQ(FWindow->FilterNote().isVisible(), row.Note != nullptr) << row.Filter;
        if (row.Note != nullptr) {
            EXPECT_EQ(FWindow->FilterNote().text(), QString::fromLatin1(row.Note));
        }
    }
    // The toggle sits beside the filter; Run then runs the ticked failures in view.
    EXPECT_EQ(FWindow->OnlyFailuresButton().defaultAction(), &FWindow->OnlyFailuresAction());
    FWindow->OnlyFailuresAction().setChecked(true);
    // The last row cleared the filter and all four tests are still ticked. The toggle hides
    // TestPasses and TestAlone, so two tests run and two ticked ones are counted as hidden.
    FWindow->RunAction().trigger();
    std::vector<std::string> ran;
    for (const TTestRun& run : FWindow->LastResult()->GetRuns())
        ran.push_back(run.TestName);
    EXPECT_EQ(ran, (std::vector<std::string>{"TestFailsAssertion", "TestRaisesException"}));
    // The label is found by its object name; under another name findChild returns null and this
    // line crashes.
    EXPECT_EQ(FWindow->Counts().findChild<QLabel*>("hiddenTickedCount")->text(),
              QStringLiteral("2 ticked tests hidden by the filter"));
}

TEST_F(RunnerCommandTest, TickOnlyThisAndUntickAllOthers)
{
    Open();
    // "Only" ticks the row whatever its state was, while "untick others" leaves the row's own
    // ticks alone. With TestPasses unticked, the first gives the suite all three tests and the
    // second keeps it at two.
    const struct {
        const char* Case;
        QStringList UntickedBefore;
        std::function<QTreeWidgetItem&()> Row;
        QAction* Command;
        QStringList Ticked;
    } cases[] = {
        {"only a test",
         {},
         [this]() -> QTreeWidgetItem& { return TestNamed("TestAlone"); },
         &FWindow->TickOnlyAction(),
         {"TestAlone"}},
        {"only a suite",
         {"TestPasses"},
         [this]() -> QTreeWidgetItem& { return Suite(Sample); },
         &FWindow->TickOnlyAction(),
         {"TestPasses", "TestFailsAssertion", "TestRaisesException"}},
        {"only the root",
         {"TestAlone"},
         [this]() -> QTreeWidgetItem& { return Root(); },
         &FWindow->TickOnlyAction(),
         AllTests},
        {"others of an unticked test",
         {"TestPasses"},
         [this]() -> QTreeWidgetItem& { return TestNamed("TestPasses"); },
         &FWindow->UntickOthersAction(),
         {}},
        {"others of a ticked test",
         {},
         [this]() -> QTreeWidgetItem& { return TestNamed("TestPasses"); },
         &FWindow->UntickOthersAction(),
         {"TestPasses"}},
        {"others of a partly ticked suite",
         {"TestPasses"},
         [this]() -> QTreeWidgetItem& { return Suite(Sample); },
         &FWindow->UntickOthersAction(),
         {"TestFailsAssertion", "TestRaisesException"}},
    };
    for (const auto& row : cases) {
        // Every case starts from four ticks, less those in UntickedBefore.
        FWindow->TickAllAction().trigger();
        for (const QString& name : row.UntickedBefore)
            TestNamed(name).setCheckState(NameColumn, Qt::Unchecked);
        Select(row.Row());
        row.Command->trigger();
        // TickedTests() answers in the order of AllTests, so the expected lists have to keep that
        // order.
        EXPECT_EQ(TickedTests(), row.Ticked) << row.Case;
    }
    // The last case left TestFailsAssertion ticked, so this run gives it the message row selected
    // next.
    FWindow->RunAction().trigger(); // a detail row stands for its test
    Select(DetailRow("TestFailsAssertion", "Message"));
    FWindow->TickOnlyAction().trigger();
    EXPECT_EQ(TickedTests(), QStringList{"TestFailsAssertion"});
    FWindow->UntickAllAction().trigger();
    EXPECT_EQ(TickedTests(), QStringList());
}

TEST_F(RunnerCommandTest, ExpandAllAndCollapseAll)
{
    OpenAfterARun();
    QTreeWidgetItem& calls = DetailRow("TestPasses", "Calls");
    // Has to start folded, or the expansion below would prove nothing.
    ASSERT_FALSE(calls.isExpanded());
    FWindow->ExpandAllAction().trigger();
    EXPECT_TRUE(calls.isExpanded());
    EXPECT_TRUE(TestNamed("TestFailsAssertion").isExpanded());
    FWindow->CollapseAllAction().trigger();
    // The root stays open, so the suites remain in view after everything below it is folded.
    EXPECT_TRUE(Root().isExpanded());
    EXPECT_FALSE(Suite(Sample).isExpanded());
    EXPECT_FALSE(TestNamed("TestFailsAssertion").isExpanded());
    EXPECT_FALSE(calls.isExpanded());
}

TEST_F(RunnerCommandTest, ContextMenuOfARowOffersItsCommands)
{
    OpenAfterARun();
    QStringList entries;
    // The ampersand marks the shortcut letter in a menu text. It is removed from a copy, so the
    // action keeps it.
    for (QAction* action : FWindow->TreeMenu().actions())
        entries << (action->isSeparator() ? QStringLiteral("-") : action->text().remove('&'));
    EXPECT_EQ(entries, (QStringList{"Run", "Copy", "Open source", "-", "Tick only this", "Untick all others", "-",
                                    "Expand all", "Collapse all"}));

    // A right click makes the row under the pointer the highlighted one and opens the menu;
    // its Run runs that row.
    QTreeWidgetItem& target = TestNamed("TestAlone");
    const QPoint at = FWindow->Tree().visualItemRect(&target).center();
    // The event carries the point twice: in viewport coordinates to find the row, and in screen
    // coordinates for placing the menu.
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, FWindow->Tree().viewport()->mapToGlobal(at));
    QApplication::sendEvent(FWindow->Tree().viewport(), &click);
    EXPECT_EQ(FWindow->Tree().currentItem(), &target);
    // The row is highlighted by the time sendEvent returns, but the menu gets up to two seconds to
    // appear.
    EXPECT_TRUE(QTest::qWaitFor([this] { return FWindow->TreeMenu().isVisible(); }, 2000));
    FWindow->RunRowAction().trigger();
    FWindow->TreeMenu().hide();
    // Stops here on an empty result, since front() on an empty list is undefined.
    ASSERT_EQ(FWindow->LastResult()->RunCount(), 1);
    EXPECT_EQ(FWindow->LastResult()->GetRuns().front().TestName, "TestAlone");
}

// A stand-in editor that writes the arguments it was started with to a file beside it.
class RunnerOpenSourceTest : public RunnerCommandTest {
protected:
    // Writes the script into a fresh folder and points VISUAL at it. EDITOR is removed, so the
    // setting of whoever runs the tests plays no part.
    void SetUp() override
    {
        RunnerCommandTest::SetUp();
        ASSERT_TRUE(FFolder.isValid());
        FEditor = FFolder.filePath("editor");
        QFile script(FEditor);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        // Prints one argument per line to a temporary name and renames it when complete. The
        // waiting test therefore never reads a half-written file.
        script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n");
        // Closing flushes the text, and Linux refuses to execute a file that is still open for
        // writing.
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        FEditorPath = FEditor.toLocal8Bit();
        FVisual.emplace("VISUAL", FEditorPath.constData());
        FEditorVariable.emplace("EDITOR", nullptr);
    }
    void TearDown() override
    {
        // Puts both variables back before the window goes. If SetUp stopped early they are empty,
        // and reset() does nothing.
        FVisual.reset();
        FEditorVariable.reset();
        RunnerCommandTest::TearDown();
    }
    // The editor's arguments once it ran, then forgets them.
    QStringList EditorArguments()
    {
        // Waits up to five seconds, because the editor is a separate process. Removing the file
        // afterwards makes the next call wait for its own editor start; otherwise it would read
        // the old arguments again.
        const QString file = FEditor + ".args";
        if (!QTest::qWaitFor([&file] { return QFileInfo::exists(file); }, 5000))
            return {QStringLiteral("<editor not started>")};
        // Empty arguments are dropped here, and one holding a line break would come back as two.
        QStringList arguments = ReadFile(file).split('\n', Qt::SkipEmptyParts);
        QFile::remove(file);
        return arguments;
    }

    QTemporaryDir FFolder;
    QString FEditor;
    QByteArray FEditorPath;
    std::optional<TScopedVariable> FVisual;
    std::optional<TScopedVariable> FEditorVariable;
};

TEST_F(RunnerOpenSourceTest, OpenSourceStartsTheEditorAtTheFailuresLine)
{
    OpenAfterARun();
    const QStringList expected{QStringLiteral("+%1").arg(TSampleTests::FailingAssertionLine),
                               QString::fromLocal8Bit(TSampleTests::SourceFile)};
    const struct {
        const char* Way;
        std::function<void()> Open;
    } ways[] = {
        {"the command on the test",
         [this] {
             Select(TestNamed("TestFailsAssertion"));
             FWindow->OpenSourceAction().trigger();
         }},
        {"the command on its message row",
         [this] {
             Select(DetailRow("TestFailsAssertion", "Message"));
             FWindow->OpenSourceAction().trigger();
         }},
        {"F4",
         [this] {
             Select(TestNamed("TestFailsAssertion"));
             QApplication::setActiveWindow(FWindow.get());
             // The key goes to the tree as a user would press it; the shortcut works only in an
             // active window, so the window is activated first.
             QTest::keyClick(&FWindow->Tree(), Qt::Key_F4);
         }},
        {"a double click", [this] { DoubleClick(TestNamed("TestFailsAssertion")); }},
    };
    for (const auto& way : ways) {
        way.Open();
        EXPECT_EQ(EditorArguments(), expected) << way.Way;
    }

    // An error raised without a place has no source: the command is off and says why; a double
    // click on such a row folds or opens it instead.
    Select(TestNamed("TestRaisesException"));
    EXPECT_FALSE(FWindow->OpenSourceAction().isEnabled());
    // Called directly, because triggering a disabled action does nothing and the status message
    // would never be reached.
    FWindow->OpenSelectedSource();
    EXPECT_EQ(Status(), QStringLiteral("The highlighted row has no source file and line"));
    QTreeWidgetItem& error = TestNamed("TestRaisesException");
    // The row must be open first, so that the double click has something to fold.
    ASSERT_TRUE(error.isExpanded());
    DoubleClick(error);
    EXPECT_FALSE(error.isExpanded());
}

TEST_F(RunnerCommandTest, NotRunCountsTheTestsTheLastRunLeftOut)
{
    Open();
    const auto notRun = [this] { return FWindow->Counts().findChild<QLabel*>("notRunCount")->text(); };
    // Before the first run all four tests count as not run.
    EXPECT_EQ(notRun(), QStringLiteral("Not run: 4"));
    // The cases build on each other, and the count looks at the last run alone, not at results
    // kept from earlier ones: four tests less one run is 3, less the two failed ones is 2. The
    // failed ones are still known although the run just before held only TestAlone.
    const struct {
        const char* Case;
        std::function<void()> Run;
        const char* Shown;
    } cases[] = {
        {"every test", [this] { FWindow->RunAction().trigger(); }, "Not run: 0"},
        {"one highlighted",
         [this] {
             Select(TestNamed("TestAlone"));
             FWindow->RunHighlightedAction().trigger();
         },
         "Not run: 3"},
        {"the failed ones", [this] { FWindow->RunFailedAction().trigger(); }, "Not run: 2"},
        {"stopped after one",
         [this] {
             // The hook fires inside TestPasses. Queuing the stop lets that test finish, and the
             // stop takes effect when the runner next handles events. One test has run by then,
             // which leaves 3.
             TSampleTests::DuringPassingTest = [this] {
                 QMetaObject::invokeMethod(&FWindow->StopAction(), &QAction::trigger, Qt::QueuedConnection);
             };
             FWindow->RunAction().trigger();
             // The hook is static and would otherwise stop later runs too; its lambda also refers
             // to this fixture.
             TSampleTests::DuringPassingTest = nullptr;
         },
         "Not run: 3"},
    };
    for (const auto& row : cases) {
        row.Run();
        EXPECT_EQ(notRun(), QString::fromLatin1(row.Shown)) << row.Case;
    }
}

} // namespace
