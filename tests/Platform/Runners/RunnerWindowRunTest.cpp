// What a run does to the window: which tests a command runs, what stays of earlier runs, what
// the window shows while a run goes on and when it ends, and the keys on the tree.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRegularExpression>
#include <QStatusBar>
#include <QTest>

#include <string>
#include <vector>

#include "Platform/Runners/Gui/RunCountsBar.h"
#include "Platform/Runners/Gui/ReportPage.h"
#include "Platform/TestFramework/SecondsText.h"
#include "Platform/TestFramework/TestResult.h"
#include "tests/Platform/Runners/RunnerWindowFixture.h"

namespace {

// Drives a runner window over four sample tests in two suites and compares what it shows with the
// result it holds. Actions are triggered directly or by key, and a triggered run has ended when
// the call returns, so marks, counts and reports can be read on the next line. To look at the
// window in mid-run, a test sets TSampleTests::DuringPassingTest, which is called while the run is
// still going on. The helper here gives the names in the order they ran, and an empty list when
// there is no result yet.
std::vector<std::string> RanTests(const TGUITestRunner& aWindow)
{
    std::vector<std::string> ran;
    if (aWindow.LastResult() != nullptr) {
        for (const TTestRun& run : aWindow.LastResult()->GetRuns())
            ran.push_back(run.TestName);
    }
    return ran;
}

QString CountText(const TGUITestRunner& aWindow, const char* anObjectName)
{
    const auto* label = aWindow.Counts().findChild<QLabel*>(QLatin1String(anObjectName));
    return label != nullptr && !label->isHidden() ? label->text() : QStringLiteral("<none>");
}

TEST_F(RunnerWindowTest, RunRunsOnlyTheTickedTestsInView)
{
    Open();
    Test(Sample, "TestPasses").setCheckState(NameColumn, Qt::Unchecked);
    // Three tests stay ticked. "Alone" leaves one of them in view and hides two; "TSampleTests"
    // matches the suite's name, which brings in its tests and hides only TestAlone. TestPasses is
    // in view there too, but unticked, so it does not run.
    const struct {
        const char* Filter;
        std::vector<std::string> Runs;
        const char* HiddenNote;
    } cases[] = {
        {"Alone", {"TestAlone"}, "2 ticked tests hidden by the filter"},
        {"Fails", {"TestFailsAssertion"}, "2 ticked tests hidden by the filter"},
        {"TSampleTests", {"TestFailsAssertion", "TestRaisesException"}, "1 ticked test hidden by the filter"},
        {"", {"TestFailsAssertion", "TestRaisesException", "TestAlone"}, "<none>"},
    };
    for (const auto& row : cases) {
        FWindow->FilterBox().setText(QString::fromLatin1(row.Filter));
        EXPECT_EQ(CountText(*FWindow, "hiddenTickedCount"), QString::fromLatin1(row.HiddenNote))
            << "filter \"" << row.Filter << "\"";
        FWindow->RunAction().trigger();
        EXPECT_EQ(RanTests(*FWindow), row.Runs) << "filter \"" << row.Filter << "\"";
    }
    // Nothing ticked in view: nothing runs, and the window says why.
    FWindow->FilterBox().setText(QStringLiteral("TestPasses"));
    // The only test in view is the unticked one. No new result replaces the old, so the names are
    // still those of the last row above, and the message counts all three ticked tests as hidden.
    FWindow->RunAction().trigger();
    EXPECT_EQ(RanTests(*FWindow), (std::vector<std::string>{"TestFailsAssertion", "TestRaisesException", "TestAlone"}));
    EXPECT_EQ(FWindow->statusBar()->currentMessage(),
              QStringLiteral("No ticked test is in view: the filter hides 3 ticked tests"));
}

TEST_F(RunnerWindowTest, EnterOnATestRowRunsItAsF9Does)
{
    Open();
    QApplication::setActiveWindow(FWindow.get());
    FWindow->Tree().setFocus();
    const struct {
        Qt::Key Key;
        QString Row;
    } cases[] = {{Qt::Key_Return, QStringLiteral("TestAlone")}, {Qt::Key_Enter, QStringLiteral("TestPasses")}};
    // The two keys run different tests, so the result left by the first cannot pass for that of
    // the second.
    for (const auto& row : cases) {
        FWindow->Tree().setCurrentItem(&Test(row.Row == "TestAlone" ? Other : Sample, row.Row));
        QTest::keyClick(&FWindow->Tree(), row.Key);
        EXPECT_EQ(RanTests(*FWindow), std::vector<std::string>{row.Row.toStdString()});
    }
}

TEST_F(RunnerWindowTest, APartialRunKeepsTheOtherResultsMarkedAsEarlier)
{
    Open();
    // A full run first, so that every test has a result of its own before the partial run leaves
    // three of them out.
    FWindow->RunAction().trigger();
    FWindow->Tree().setCurrentItem(&Test(Other, "TestAlone"));
    FWindow->RunHighlightedAction().trigger();

    // The tests that did not run keep what they showed, greyed and saying so.
    for (const char* name : {"TestPasses", "TestFailsAssertion", "TestRaisesException"}) {
        const QTreeWidgetItem& item = Test(Sample, name);
        EXPECT_TRUE(item.toolTip(NameColumn).contains("earlier run")) << name;
        EXPECT_EQ(item.foreground(NameColumn).color(), QColor(Qt::gray)) << name;
    }
    EXPECT_EQ(MarkOf(Test(Sample, "TestFailsAssertion")), TNodeMark::Failed);
    EXPECT_EQ(MarkOf(Test(Sample, "TestRaisesException")), TNodeMark::Error);
    // value(0) gives an empty string when the row has no details, so a lost detail fails the
    // comparison instead of reading past the end.
    EXPECT_EQ(DetailTexts(Test(Sample, "TestFailsAssertion")).value(0), QStringLiteral("Message: values differ"));
    EXPECT_EQ(MarkOf(Test(Other, "TestAlone")), TNodeMark::Passed);
    EXPECT_TRUE(Test(Other, "TestAlone").toolTip(NameColumn).isEmpty());
    // Parents roll up what they hold: the suite that did not run still shows its error.
    EXPECT_EQ(MarkOf(Suite(Sample)), TNodeMark::Error);
    EXPECT_EQ(MarkOf(Suite(Other)), TNodeMark::Passed);
    EXPECT_EQ(MarkOf(Root()), TNodeMark::Error);

    // The reports hold the last run and say how many tests it left out.
    const QString xml = FWindow->ReportPage().XmlText();
    // One of the four tests ran, which leaves three.
    EXPECT_TRUE(xml.contains("<NumberOfRunTests>1</NumberOfRunTests>")) << xml.toStdString();
    EXPECT_TRUE(xml.contains("<NumberOfNotRunTests>3</NumberOfNotRunTests>")) << xml.toStdString();
    EXPECT_FALSE(xml.contains("TestFailsAssertion")) << xml.toStdString();

    // Run failed reruns what shows a failure or error, earlier or not; the rest stays as it was.
    FWindow->RunFailedAction().trigger();
    // The last result holds only TestAlone, which passed. That two tests run now shows the command
    // goes by the marks in the tree and not by the last result.
    EXPECT_EQ(RanTests(*FWindow), (std::vector<std::string>{"TestFailsAssertion", "TestRaisesException"}));
    EXPECT_EQ(MarkOf(Test(Other, "TestAlone")), TNodeMark::Passed);
    EXPECT_TRUE(Test(Other, "TestAlone").toolTip(NameColumn).contains("earlier run"));
    EXPECT_TRUE(Test(Sample, "TestFailsAssertion").toolTip(NameColumn).isEmpty());
    // Exactly one, as the rerun has to replace the old detail rows; adding to them would give two.
    EXPECT_EQ(DetailTexts(Test(Sample, "TestFailsAssertion")).count(QStringLiteral("Message: values differ")), 1);
}

TEST_F(RunnerWindowTest, TickFailedAfterARunWithoutFailuresKeepsTheTicks)
{
    Open();
    // With the failing and the raising test unticked, only the two passing ones run, which makes
    // the run successful as the check below requires.
    Test(Sample, "TestFailsAssertion").setCheckState(NameColumn, Qt::Unchecked);
    Test(Sample, "TestRaisesException").setCheckState(NameColumn, Qt::Unchecked);
    FWindow->RunAction().trigger();
    ASSERT_TRUE(FWindow->LastResult()->WasSuccessful());

    FWindow->TickFailedAction().trigger();
    // Ticking only the failed tests would leave nothing ticked here. The ticks stay exactly as
    // they were: the two that ran keep theirs, and the unticked ones are not ticked either.
    EXPECT_EQ(Test(Sample, "TestPasses").checkState(NameColumn), Qt::Checked);
    EXPECT_EQ(Test(Other, "TestAlone").checkState(NameColumn), Qt::Checked);
    EXPECT_EQ(Test(Sample, "TestFailsAssertion").checkState(NameColumn), Qt::Unchecked);
    EXPECT_EQ(FWindow->statusBar()->currentMessage(), QStringLiteral("No test failed in the last run"));
}

TEST_F(RunnerWindowTest, RunEndSelectsAndShowsTheFirstFailure)
{
    Open();
    FWindow->resize(420, 260); // the tree shows a few rows only
    // Lets the event loop deliver the resize, so the tree has its new height before the run
    // scrolls it.
    QTest::qWait(20);
    FWindow->RunAction().trigger();

    QTreeWidgetItem& first = Test(Sample, "TestFailsAssertion");
    EXPECT_EQ(FWindow->Tree().currentItem(), &first);
    EXPECT_TRUE(first.isSelected());
    // The rectangle is in viewport coordinates, so a row scrolled out of view lies outside the
    // viewport's own rectangle. Only the top left corner is compared, which allows a row cut off
    // at the bottom.
    const QRect shown = FWindow->Tree().visualItemRect(&first);
    EXPECT_TRUE(FWindow->Tree().viewport()->rect().contains(shown.topLeft())) << shown.y();

    // Where the first failure fits below the top, "All Tests" stays in view above it.
    FWindow->resize(700, 700);
    QTest::qWait(20);
    // The same failure is selected again, this time with room for the rows above it. A scroll that
    // always put the failure at the top would push the root out of view.
    FWindow->RunAction().trigger();
    EXPECT_EQ(FWindow->Tree().currentItem(), &first);
    EXPECT_TRUE(FWindow->Tree().viewport()->rect().contains(FWindow->Tree().visualItemRect(&Root()).topLeft()));
    EXPECT_TRUE(FWindow->Tree().viewport()->rect().contains(FWindow->Tree().visualItemRect(&first).topLeft()));
}

TEST_F(RunnerWindowTest, RunEndGivesTheWallTimeAndTheTestsTimeLabelled)
{
    Open();
    FWindow->RunAction().trigger();
    const QString testsTime = QString::fromStdString(DurationText(FWindow->LastResult()->TotalElapsedSeconds()));
    // The wall time differs from run to run and is matched by its form, three decimals and all.
    // The tests' own time is known from the result and must match exactly; it is escaped because
    // its point would otherwise match any character.
    const QRegularExpression summary(
        QStringLiteral("^4 of 4 tests executed in [0-9]+\\.[0-9]{3} s \\(tests %1\\): 1 failure, 1 error$")
            .arg(QRegularExpression::escape(testsTime)));
    // The summary has to be the very last line of the log, with no line break after it.
    const QStringList lines = FWindow->Log().toPlainText().split('\n');
    EXPECT_TRUE(summary.match(lines.last()).hasMatch()) << lines.last().toStdString();
    EXPECT_TRUE(summary.match(FWindow->statusBar()->currentMessage()).hasMatch())
        << FWindow->statusBar()->currentMessage().toStdString();
    // The root row shows the same sum as the summary, in the same format.
    EXPECT_EQ(Root().text(DurationColumn), testsTime);
}

TEST_F(RunnerWindowTest, SaveCommandsWaitForAReport)
{
    Open();
    EXPECT_FALSE(FWindow->SaveXmlAction().isEnabled());
    EXPECT_FALSE(FWindow->SaveJUnitAction().isEnabled());
    // Starts as true, so the false expected below can only come from the hook having run and found
    // the command disabled.
    bool enabledDuringRun = true;
    TSampleTests::DuringPassingTest = [this, &enabledDuringRun] {
        enabledDuringRun = FWindow->SaveXmlAction().isEnabled();
    };
    FWindow->RunAction().trigger();
    EXPECT_FALSE(enabledDuringRun);
    EXPECT_TRUE(FWindow->SaveXmlAction().isEnabled());
    EXPECT_TRUE(FWindow->SaveJUnitAction().isEnabled());
}

TEST_F(RunnerWindowTest, BeforeAnyRunTheBarAndTheCountsAgree)
{
    Open();
    // Nothing is counted before a run, not even the four registered tests: both the bar and the
    // label give a total of 0.
    EXPECT_EQ(FWindow->Counts().ProgressBar().text(), QStringLiteral("0 / 0"));
    EXPECT_EQ(CountText(*FWindow, "runsCount"), QStringLiteral("Runs: 0/0"));
    FWindow->RunAction().trigger();
    EXPECT_EQ(FWindow->Counts().ProgressBar().text(), QStringLiteral("4 / 4"));
}

TEST_F(RunnerWindowTest, ParentsShowRunningWhileOneOfTheirTestsRuns)
{
    Open();
    FWindow->RunAction().trigger(); // every parent holds a result before the second run
    // The hook copies the marks out in mid-run, because they have changed again by the time
    // trigger() returns.
    TNodeMark suite = TNodeMark::None;
    TNodeMark root = TNodeMark::None;
    TNodeMark otherSuite = TNodeMark::None;
    TSampleTests::DuringPassingTest = [&] {
        suite = MarkOf(Suite(Sample));
        root = MarkOf(Root());
        otherSuite = MarkOf(Suite(Other));
    };
    FWindow->RunAction().trigger();
    EXPECT_EQ(suite, TNodeMark::Running);
    EXPECT_EQ(root, TNodeMark::Running);
    // The other suite holds no test that is running. Which mark it does show at that moment is
    // left open.
    EXPECT_NE(otherSuite, TNodeMark::Running);
    // Once the run ends the suite goes back to the worst of its tests, here the error of
    // TestRaisesException.
    EXPECT_EQ(MarkOf(Suite(Sample)), TNodeMark::Error);
}

TEST_F(RunnerWindowTest, AFilterMatchingNothingSaysSo)
{
    Open();
    const auto* note = FWindow->findChild<QLabel*>(QStringLiteral("filterNote"));
    ASSERT_NE(note, nullptr);
    // The order matters: rows without a note follow rows with one, so the note must also go away
    // again. A filter of spaces only hides nothing and counts as empty.
    const struct {
        const char* Filter;
        const char* Note; // null: no note shows
    } cases[] = {
        {"zzz", "No test matches \"zzz\""},         {"Alone", nullptr}, {"  ", nullptr},
        {"no such", "No test matches \"no such\""}, {"", nullptr},
    };
    for (const auto& row : cases) {
        FWindow->FilterBox().setText(QString::fromLatin1(row.Filter));
        // isVisible() is true only if the window itself is shown as well, which Open() has to see
        // to.
        EXPECT_EQ(note->isVisible(), row.Note != nullptr) << row.Filter;
        if (row.Note != nullptr) {
            EXPECT_EQ(note->text(), QString::fromLatin1(row.Note));
        }
    }
}

TEST_F(RunnerWindowTest, CtrlShiftCCopiesTheSelectedRowAndCtrlCOnTheTreeStillQuits)
{
    Open();
    FWindow->RunAction().trigger();
    QApplication::setActiveWindow(FWindow.get());
    // Shortcuts work only in the active window, so the test stops here if the window does not
    // become active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));
    FWindow->Tree().setFocus();
    FWindow->Tree().setCurrentItem(&Test(Sample, "TestFailsAssertion"));
    // Emptied so that the text read below can only come from the key press.
    QApplication::clipboard()->clear();

    QTest::keyClick(&FWindow->Tree(), Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    const QString copied = QApplication::clipboard()->text();
    EXPECT_TRUE(copied.startsWith("TSampleTests.TestFailsAssertion: failed\n")) << copied.toStdString();
    EXPECT_TRUE(copied.contains("Message: values differ")) << copied.toStdString();
    EXPECT_TRUE(copied.contains("Exception class: EAssertionFailedError")) << copied.toStdString();
    // The line number comes from the sample itself, so the check holds when that source file
    // changes.
    EXPECT_TRUE(copied.contains(QStringLiteral("line %1").arg(TSampleTests::FailingAssertionLine)))
        << copied.toStdString();
    // The window must have outlived the first key press; otherwise the check at the end could not
    // tell which of the two closed it.
    ASSERT_TRUE(FWindow->isVisible());

    QTest::keyClick(&FWindow->Tree(), Qt::Key_C, Qt::ControlModifier);
    // Closing only hides the window here. The fixture still owns the object, so it can be asked.
    EXPECT_FALSE(FWindow->isVisible());
}

} // namespace
