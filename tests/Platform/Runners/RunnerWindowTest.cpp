// The runner window over the sample tests: the tree, the run commands, marks, counts, details,
// the report page, the filter, Stop, "--now" and the Ctrl+C rule.

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidgetItem>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "Platform/Runners/Gui/ReportFile.h"
#include "Platform/Runners/Gui/ReportPage.h"
#include "Platform/Runners/Gui/RunArguments.h"
#include "Platform/Runners/Gui/RunCountsBar.h"
#include "Platform/Runners/Gui/TGUITestRunner.h"
#include "Platform/Runners/Gui/TestMarks.h"
#include "Platform/Runners/Gui/TestTreeWidget.h"
#include "Platform/TestFramework/CallTrace.h"
#include "Platform/TestFramework/JUnitReport.h"
#include "Platform/TestFramework/TestRegistry.h"
#include "Platform/TestFramework/TestResult.h"
#include "Platform/TestFramework/TestSuite.h"
#include "Platform/TestFramework/XmlReport.h"
#include "Source/Diagnostics/Diagnostics.h"
#include "tests/Platform/Runners/RunnerWindowFixture.h"
#include "tests/Platform/Runners/SampleTests.h"

namespace {

// Open() comes from the fixture and shows the window over the registry that main() filled.
TEST_F(RunnerWindowTest, TreeShowsTheRegistryInOrderAllTicked)
{
    Open();
    ASSERT_EQ(FWindow->Tree().topLevelItemCount(), 1);
    EXPECT_EQ(Root().text(NameColumn), QStringLiteral("All Tests"));
    // The order is that of registration: RegisterSampleTests registers TSampleTests first, and
    // each suite's tests follow the list given to QUILLMARK_PUBLISHED_TESTS.
    EXPECT_EQ(ChildNames(Root()), (QStringList{Sample, Other}));
    EXPECT_EQ(ChildNames(Suite(Sample)), (QStringList{"TestPasses", "TestFailsAssertion", "TestRaisesException"}));
    EXPECT_EQ(ChildNames(Suite(Other)), QStringList{"TestAlone"});
    // One node of each level stands for the rest: root, suite and test.
    for (QTreeWidgetItem* item : {&Root(), &Suite(Sample), &Test(Sample, "TestFailsAssertion")})
        EXPECT_EQ(item->checkState(NameColumn), Qt::Checked) << item->text(NameColumn).toStdString();
    EXPECT_EQ(FWindow->windowTitle(), TGUITestRunner::Caption);
}

TEST_F(RunnerWindowTest, ParentsAreTristateAndTickTheirChildren)
{
    Open();
    // One unticked test out of three makes its suite partial, and a partial suite in turn makes
    // the root partial.
    Test(Sample, "TestPasses").setCheckState(NameColumn, Qt::Unchecked);
    EXPECT_EQ(Suite(Sample).checkState(NameColumn), Qt::PartiallyChecked);
    EXPECT_EQ(Root().checkState(NameColumn), Qt::PartiallyChecked);

    // Ticking a partial suite ticks the child that was off; a parent's full state goes down to its
    // children.
    Suite(Sample).setCheckState(NameColumn, Qt::Checked);
    EXPECT_EQ(Test(Sample, "TestPasses").checkState(NameColumn), Qt::Checked);
    // The root's state goes down two levels, so a test of the other suite loses its tick too and
    // no test case is left to run.
    Root().setCheckState(NameColumn, Qt::Unchecked);
    EXPECT_EQ(Test(Other, "TestAlone").checkState(NameColumn), Qt::Unchecked);
    EXPECT_TRUE(FWindow->Tree().TickedTestCases().empty());
}

TEST_F(RunnerWindowTest, RunMarksEachTestWithDetailsAndCounts)
{
    Open();
    // Leaves three of the four tests ticked, so the checks below can tell the chosen tests from
    // the whole registry.
    Test(Other, "TestAlone").setCheckState(NameColumn, Qt::Unchecked);
    // The run is over when trigger() returns, so the results are read at once, without waiting for
    // events.
    FWindow->RunAction().trigger();

    ASSERT_NE(FWindow->LastResult(), nullptr);
    EXPECT_EQ(FWindow->LastResult()->RunCount(), 3);
    const struct {
        const char* Name;
        TNodeMark Mark;
    } expected[] = {{"TestPasses", TNodeMark::Passed},
                    {"TestFailsAssertion", TNodeMark::Failed},
                    {"TestRaisesException", TNodeMark::Error}};
    // The three rows cover the three outcomes. Each test item must carry the mark as data, the
    // word for it in the mark column and a duration in seconds.
    for (const auto& row : expected) {
        const QTreeWidgetItem& item = Test(Sample, row.Name);
        EXPECT_EQ(MarkOf(item), row.Mark) << row.Name;
        EXPECT_EQ(item.text(MarkColumn), MarkWord(row.Mark)) << row.Name;
        EXPECT_TRUE(item.text(DurationColumn).endsWith(" s")) << row.Name;
    }
    // A test that was not ticked keeps no mark at all.
    EXPECT_EQ(MarkOf(Test(Other, "TestAlone")), TNodeMark::None);
    // A suite shows the worst mark below it: of Passed, Failed and Error it takes Error.
    EXPECT_EQ(MarkOf(Suite(Sample)), TNodeMark::Error);
    // With TestAlone left out, every run in the result belongs to the sample suite, so their sum
    // is the suite's own time. EXPECT_DOUBLE_EQ allows a few units in the last place, which covers
    // rounding from another order of adding.
    double sampleSeconds = 0.0;
    for (const TTestRun& run : FWindow->LastResult()->GetRuns())
        sampleSeconds += run.ElapsedSeconds;
    EXPECT_DOUBLE_EQ(SecondsOf(Suite(Sample)), sampleSeconds);
    EXPECT_LT(SecondsOf(Suite(Other)), 0.0); // nothing of it ran

    // The detail rows have a fixed order: message, exception class, then the place. The size is
    // asserted first because the rows are read by index.
    const QStringList failure = DetailTexts(Test(Sample, "TestFailsAssertion"));
    ASSERT_GE(failure.size(), 3);
    EXPECT_EQ(failure[0], QStringLiteral("Message: values differ"));
    EXPECT_EQ(failure[1], QStringLiteral("Exception class: EAssertionFailedError"));
    EXPECT_TRUE(failure[2].contains("SampleTests.cpp")) << failure[2].toStdString();
    EXPECT_TRUE(failure[2].contains("TestFailsAssertion")) << failure[2].toStdString();

    const QStringList error = DetailTexts(Test(Sample, "TestRaisesException"));
    ASSERT_GE(error.size(), 2);
    EXPECT_EQ(error[0], QStringLiteral("Message: server went away"));
    EXPECT_EQ(error[1], QStringLiteral("Exception class: Exception"));

    TRunCountsBar& counts = FWindow->Counts();
    // The labels are found by object name. findChild gives null for an unknown name, so renaming a
    // label in the counts bar means changing these lines as well.
    EXPECT_EQ(counts.findChild<QLabel*>("runsCount")->text(), QStringLiteral("Runs: 3/3"));
    EXPECT_EQ(counts.findChild<QLabel*>("errorsCount")->text(), QStringLiteral("Errors: 1"));
    EXPECT_EQ(counts.findChild<QLabel*>("failuresCount")->text(), QStringLiteral("Failures: 1"));
    // The bar's value counts tests, not percent: three tests ran, so it stands at 3.
    EXPECT_EQ(counts.ProgressBar().value(), 3);
    EXPECT_TRUE(counts.ShowsTrouble());
    // Red is the bar's colour after a run with trouble; a passing run gives the green checked in
    // the next test.
    EXPECT_EQ(counts.ProgressBar().palette().color(QPalette::Highlight), QColor(0xd0, 0x30, 0x30));

    const QString log = FWindow->Log().toPlainText();
    // The line for a test is written with the number of tests executed before it.
    // TestFailsAssertion runs second, after TestPasses, hence 1.
    EXPECT_TRUE(log.contains("Running TSampleTests.TestFailsAssertion (1 executed,")) << log.toStdString();
    EXPECT_TRUE(log.contains("3 of 3 tests executed in ")) << log.toStdString();
    EXPECT_TRUE(log.contains(": 1 failure, 1 error")) << log.toStdString();
    EXPECT_FALSE(FWindow->IsRunning());
    EXPECT_TRUE(FWindow->RunAction().isEnabled());
}

TEST_F(RunnerWindowTest, PassingRunOfTheHighlightedTestKeepsTicksAndSelection)
{
    Open();
    FWindow->RunAction().trigger(); // a failing run first: the bar must turn green again
    // Makes the ticks differ from the highlighted test, so a run that changed them or went by them
    // would show.
    Test(Other, "TestAlone").setCheckState(NameColumn, Qt::Unchecked);
    FWindow->Tree().setCurrentItem(&Test(Sample, "TestPasses"));

    FWindow->RunHighlightedAction().trigger();

    // The last result is that of the second run alone: one test, not added to the four of the
    // first run.
    EXPECT_EQ(FWindow->LastResult()->RunCount(), 1);
    EXPECT_EQ(MarkOf(Test(Sample, "TestPasses")), TNodeMark::Passed);
    // The failure of the first run stays, as an earlier run's, and the root still rolls it up.
    EXPECT_EQ(MarkOf(Test(Sample, "TestFailsAssertion")), TNodeMark::Failed);
    EXPECT_TRUE(IsFromEarlierRun(Test(Sample, "TestFailsAssertion")));
    EXPECT_FALSE(IsFromEarlierRun(Test(Sample, "TestPasses")));
    // The Error comes from TestRaisesException in the first run. It outranks the Failed of
    // TestFailsAssertion, and the fresh Passed does not hide it.
    EXPECT_EQ(MarkOf(Root()), TNodeMark::Error);
    // Unlike the root's mark, the counts bar speaks for the last run only, and that run passed.
    EXPECT_FALSE(FWindow->Counts().ShowsTrouble());
    EXPECT_EQ(FWindow->Counts().ProgressBar().palette().color(QPalette::Highlight), QColor(0x2e, 0xa0, 0x43));
    EXPECT_EQ(FWindow->Tree().currentItem(), &Test(Sample, "TestPasses"));
    EXPECT_EQ(Test(Other, "TestAlone").checkState(NameColumn), Qt::Unchecked);
    EXPECT_EQ(Test(Sample, "TestPasses").checkState(NameColumn), Qt::Checked);
}

TEST_F(RunnerWindowTest, HighlightedNodeRunsItsTestsWhateverTheTicks)
{
    Open();
    FWindow->RunAction().trigger(); // gives the failing test its detail rows
    Root().setCheckState(NameColumn, Qt::Unchecked);
    // Each run replaces the detail rows, so the node is looked up when its case comes.
    const struct {
        // The three cases are a suite, which runs all its tests; a detail row, which stands for
        // the test it belongs to; and a single test.
        std::function<QTreeWidgetItem*()> Highlighted;
        std::vector<std::string> Runs;
    } cases[] = {
        {[this] { return &Suite(Sample); }, {"TestPasses", "TestFailsAssertion", "TestRaisesException"}},
        {[this] { return Test(Sample, "TestFailsAssertion").child(0); }, {"TestFailsAssertion"}},
        {[this] { return &Test(Other, "TestAlone"); }, {"TestAlone"}},
    };
    for (const auto& row : cases) {
        ASSERT_NE(row.Highlighted(), nullptr);
        // Asserted above to be there: the detail row exists only because the run before it
        // produced the failing test's details again.
        FWindow->Tree().setCurrentItem(row.Highlighted());
        FWindow->RunHighlightedAction().trigger();
        std::vector<std::string> ran;
        for (const TTestRun& run : FWindow->LastResult()->GetRuns())
            ran.push_back(run.TestName);
        // Compares names and order together, so a test that ran twice or out of turn fails the
        // case as well as a missing one.
        EXPECT_EQ(ran, row.Runs);
    }
}

// Uses no fixture, because it needs a registry of its own with no suites in place of the
// process-wide one.
TEST(RunnerWindowEmptyRegistryTest, ShowsTheRootAloneAndRunsNothing)
{
    // Declared before the window, so that it is destroyed after it.
    TTestSuite emptyRegistry("All Tests");
    TGUITestRunner window(emptyRegistry, {"TestQuillmark", "--now"}, SampleCallTrace());
    window.show();
    // Gives the event loop time to start the run that "--now" asks for, before the actions are
    // tried by hand.
    QTest::qWait(50);
    window.RunAction().trigger();
    window.RunFailedAction().trigger();
    ASSERT_EQ(window.Tree().topLevelItemCount(), 1);
    EXPECT_EQ(window.Tree().topLevelItem(0)->childCount(), 0);
    // With nothing to run no result is made: it stays null after the start argument, Run and Run
    // failed alike.
    EXPECT_EQ(window.LastResult(), nullptr);
    EXPECT_TRUE(window.RunAction().isEnabled());
}

TEST_F(RunnerWindowTest, EachTestShowsTheCallsItMade)
{
    Open();
    // Logged before any test starts, so it must not be counted among TestPasses' calls: the row
    // below has to say 1, not 2.
    LogMessage("a line outside any test");
    FWindow->RunAction().trigger();

    const QStringList passed = DetailTexts(Test(Sample, "TestPasses"));
    ASSERT_EQ(passed, QStringList{"Calls (1)"});
    // For a passed test the row of calls is the only detail, so it is child 0. The assertion above
    // makes sure that it is there.
    const QTreeWidgetItem& calls = *Test(Sample, "TestPasses").child(0);
    ASSERT_EQ(calls.childCount(), 1);
    EXPECT_EQ(calls.child(0)->text(NameColumn), QString::fromStdString(TSampleTests::PassingTestCall));
    // TestFailsAssertion logs nothing, and a test without calls gets no row for them rather than
    // one saying 0.
    EXPECT_FALSE(DetailTexts(Test(Sample, "TestFailsAssertion")).join('|').contains("Calls"));
    // A passed test's calls stay folded; those of a test in error open, the failing one last.
    EXPECT_TRUE(Test(Sample, "TestPasses").isExpanded());
    EXPECT_FALSE(calls.isExpanded());
    const QTreeWidgetItem& errorTest = Test(Sample, "TestRaisesException");
    // The row of calls comes after the message and the other details, so it is taken from the end.
    const QTreeWidgetItem& errorCalls = *errorTest.child(errorTest.childCount() - 1);
    EXPECT_EQ(errorCalls.text(NameColumn), QStringLiteral("Calls (2)"));
    EXPECT_TRUE(errorCalls.isExpanded());
    ASSERT_EQ(errorCalls.childCount(), 2);
    // Calls are listed in the order they were logged: PassingTestCall is child 0 and FailingCall,
    // logged just before the exception, is child 1.
    EXPECT_EQ(errorCalls.child(1)->text(NameColumn), QString::fromStdString(TSampleTests::FailingCall));

    // A rerun replaces the details instead of adding to them.
    FWindow->RunAction().trigger();
    EXPECT_EQ(DetailTexts(Test(Sample, "TestPasses")), QStringList{"Calls (1)"});
}

TEST_F(RunnerWindowTest, CallsComeFromTheGivenSourceForAsLongAsTheWindowLives)
{
    int subscriptions = 0;
    TCallTraceSink sink;
    // Watches the subscription without keeping it alive, so expired() tells when the window has
    // let go of it.
    std::weak_ptr<void> subscription;
    // A source made for the test: it counts how often it is asked, keeps the sink it is given and
    // hands back a token. Once it returns, only the receiver of the token owns it.
    const TCallTraceSource source = [&](TCallTraceSink aSink) -> TCallTraceSubscription {
        ++subscriptions;
        sink = std::move(aSink);
        auto held = std::make_shared<int>(0);
        subscription = held;
        return held;
    };
    Open({QStringLiteral("TestQuillmark")}, source);
    // The window subscribes when it opens, before any run. The same count at the end shows that
    // neither the run nor the closing subscribed again.
    EXPECT_EQ(subscriptions, 1);
    // Called from inside TestPasses, so the line arrives while that test is the current one and is
    // filed under it.
    TSampleTests::DuringPassingTest = [&sink] { sink("line of the given source"); };
    FWindow->RunAction().trigger();

    // The diagnostics lines the sample tests log are not this source's: only its own line shows.
    const QTreeWidgetItem& passed = Test(Sample, "TestPasses");
    ASSERT_EQ(DetailTexts(passed), QStringList{"Calls (1)"});
    EXPECT_EQ(passed.child(0)->child(0)->text(NameColumn), QStringLiteral("line of the given source"));
    EXPECT_FALSE(DetailTexts(Test(Sample, "TestRaisesException")).join('|').contains("Calls"));
    // The run is over but the window still holds its subscription; only destroying the window ends
    // it.
    EXPECT_FALSE(subscription.expired());
    FWindow.reset();
    EXPECT_TRUE(subscription.expired());
    EXPECT_EQ(subscriptions, 1);
}

TEST_F(RunnerWindowTest, WithoutACallTraceNoCallsAreShown)
{
    // An empty source is a valid argument. The window then runs tests as usual and has no calls to
    // show.
    Open({QStringLiteral("TestQuillmark")}, TCallTraceSource());
    FWindow->RunAction().trigger();
    ASSERT_NE(FWindow->LastResult(), nullptr);
    EXPECT_EQ(FWindow->LastResult()->RunCount(), 4);
    // A passed test has no other details than its calls, so without a trace it has no rows at all.
    // A test in error keeps its message and class.
    EXPECT_TRUE(DetailTexts(Test(Sample, "TestPasses")).isEmpty());
    EXPECT_FALSE(DetailTexts(Test(Sample, "TestRaisesException")).join('|').contains("Calls"));
}

TEST_F(RunnerWindowTest, ReportPageShowsTheWritersTextAndSavesBothReports)
{
    Open();
    FWindow->RunAction().trigger();
    ASSERT_NE(FWindow->LastResult(), nullptr);
    // Every test ran: the reports say none was left out.
    const QString xml = QString::fromStdString(WriteXmlReport(*FWindow->LastResult(), "All Tests", 0));
    const QString junit = QString::fromStdString(WriteJUnitReport(*FWindow->LastResult(), "All Tests", 0));
    // Without this check two empty texts would compare equal and prove nothing.
    ASSERT_FALSE(xml.isEmpty());
    // The text the page keeps and the text its view shows are checked apart, since saving and
    // copying need not read the view.
    EXPECT_EQ(FWindow->ReportPage().XmlText(), xml);
    EXPECT_EQ(FWindow->ReportPage().XmlView().toPlainText(), xml);

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString xmlFile = folder.filePath("report.xml");
    const QString junitFile = folder.filePath("junit.xml");
    // SaveXmlReport answers with the problem in words, so an empty string means that the file was
    // written.
    EXPECT_EQ(FWindow->ReportPage().SaveXmlReport(xmlFile), QString());
    EXPECT_EQ(FWindow->ReportPage().SaveJUnitReport(junitFile), QString());
    EXPECT_EQ(ReadFile(xmlFile), xml);
    EXPECT_EQ(ReadFile(junitFile), junit);

    FWindow->ReportPage().CopyAll();
    EXPECT_EQ(QApplication::clipboard()->text(), xml);
}

TEST(ReportFileTest, FailedSaveNamesTheFileAndWritesNothing)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // The temporary folder is empty, so none of the three folders in this path exists and the file
    // cannot be created.
    const QString missingFolderFile = folder.filePath("no/such/folder/report.xml");
    const QString problem = SaveReportFile(missingFolderFile, QStringLiteral("<x/>"));
    EXPECT_TRUE(problem.contains(missingFolderFile)) << problem.toStdString();
    EXPECT_FALSE(QFile::exists(missingFolderFile));

    // A save over an existing file replaces it whole.
    const QString existing = folder.filePath("report.xml");
    ASSERT_EQ(SaveReportFile(existing, QStringLiteral("first")), QString());
    ASSERT_EQ(SaveReportFile(existing, QStringLiteral("second, longer")), QString());
    EXPECT_EQ(ReadFile(existing), QStringLiteral("second, longer"));
    // The report must be the only file left: a save may not leave a temporary file beside it.
    EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files), QStringList{"report.xml"});
}

TEST_F(RunnerWindowTest, FilterShowsMatchingTestsWithTheirParents)
{
    Open();
    // An empty text shows every test, case does not matter ("RAISES" finds TestRaisesException),
    // and a suite's name brings in its tests ("TOtherSample" finds TestAlone).
    const struct {
        const char* Text;
        QStringList Visible; // test nodes left visible, in tree order
    } cases[] = {
        {"", {"TestPasses", "TestFailsAssertion", "TestRaisesException", "TestAlone"}},
        {"fails", {"TestFailsAssertion"}},
        {"RAISES", {"TestRaisesException"}},
        {"TOtherSample", {"TestAlone"}},
        {"Test", {"TestPasses", "TestFailsAssertion", "TestRaisesException", "TestAlone"}},
        {"no such test", {}},
    };
    // Each text replaces the one before in the same window, so the rows also check that hidden
    // nodes come back: "Test" shows all four after "TOtherSample" had left one.
    for (const auto& row : cases) {
        FWindow->FilterBox().setText(QString::fromLatin1(row.Text));
        QStringList visible;
        for (QTreeWidgetItem* suite : {&Suite(Sample), &Suite(Other)}) {
            for (int index = 0; index < suite->childCount(); ++index) {
                // isHidden() tells only the item's own flag. A test under a hidden suite is out of
                // sight without being hidden itself, so all three levels are asked.
                if (!suite->child(index)->isHidden() && !suite->isHidden() && !Root().isHidden())
                    visible << suite->child(index)->text(NameColumn);
            }
        }
        EXPECT_EQ(visible, row.Visible) << "filter \"" << row.Text << "\"";
    }
}

TEST_F(RunnerWindowTest, RunFailedAndTickFailedUseTheLastRun)
{
    Open();
    FWindow->RunAction().trigger();
    // Sets the ticks anew from the last run: failures and errors are ticked, everything else is
    // unticked, TestAlone included, although it was ticked before.
    FWindow->TickFailedAction().trigger();
    EXPECT_EQ(Test(Sample, "TestPasses").checkState(NameColumn), Qt::Unchecked);
    EXPECT_EQ(Test(Sample, "TestFailsAssertion").checkState(NameColumn), Qt::Checked);
    EXPECT_EQ(Test(Sample, "TestRaisesException").checkState(NameColumn), Qt::Checked);
    EXPECT_EQ(Test(Other, "TestAlone").checkState(NameColumn), Qt::Unchecked);

    Root().setCheckState(NameColumn, Qt::Checked); // Run failed does not go by the ticks
    FWindow->RunFailedAction().trigger();
    // One failure and one error make 2, though all four tests are ticked at this point.
    EXPECT_EQ(FWindow->LastResult()->RunCount(), 2);
    EXPECT_EQ(MarkOf(Test(Sample, "TestPasses")), TNodeMark::Passed);
    // Passed tests are not run again. They keep their mark, now shown as an earlier run's.
    EXPECT_TRUE(IsFromEarlierRun(Test(Sample, "TestPasses")));
    EXPECT_EQ(MarkOf(Test(Sample, "TestFailsAssertion")), TNodeMark::Failed);
    EXPECT_FALSE(IsFromEarlierRun(Test(Sample, "TestFailsAssertion")));
}

TEST_F(RunnerWindowTest, StopEndsTheRunAfterTheCurrentTestAndCommandsAreDisabledMeanwhile)
{
    Open();
    // Both flags start with the value the test does not expect, so they also fail if the hook is
    // never called.
    bool runEnabledDuringRun = true;
    bool stopEnabledDuringRun = false;
    TSampleTests::DuringPassingTest = [this, &runEnabledDuringRun, &stopEnabledDuringRun] {
        runEnabledDuringRun = FWindow->RunAction().isEnabled();
        stopEnabledDuringRun = FWindow->StopAction().isEnabled();
        // As a click would: handled with the window's events after this test.
        QMetaObject::invokeMethod(&FWindow->StopAction(), &QAction::trigger, Qt::QueuedConnection);
    };
    FWindow->RunAction().trigger();

    EXPECT_FALSE(runEnabledDuringRun);
    EXPECT_TRUE(stopEnabledDuringRun);
    // TestPasses is the first test in order. It finishes, Stop is then handled, and the remaining
    // three do not start.
    EXPECT_EQ(FWindow->LastResult()->RunCount(), 1);
    EXPECT_EQ(MarkOf(Test(Sample, "TestPasses")), TNodeMark::Passed);
    EXPECT_EQ(MarkOf(Test(Sample, "TestFailsAssertion")), TNodeMark::None);
    EXPECT_TRUE(FWindow->Log().toPlainText().contains("Stopped: 1 of 4 tests executed"))
        << FWindow->Log().toPlainText().toStdString();
    EXPECT_TRUE(FWindow->RunAction().isEnabled());
    EXPECT_FALSE(FWindow->StopAction().isEnabled());
}

TEST_F(RunnerWindowTest, ClosingDuringARunStopsItThenCloses)
{
    Open();
    // Closes the window from within the first test, while the run is still on the stack. The run
    // has to end first, so the window is still there to give its result below.
    TSampleTests::DuringPassingTest = [this] { FWindow->close(); };
    FWindow->RunAction().trigger();
    EXPECT_EQ(FWindow->LastResult()->RunCount(), 1);
    // The window may close in a later turn of the event loop, so events are handled for up to two
    // seconds.
    EXPECT_TRUE(QTest::qWaitFor([this] { return !FWindow->isVisible(); }, 2000));
}

TEST(RunArgumentsTest, OnlyAnExactFirstArgumentAsksForARun)
{
    // The program's name is the first entry, so only the one after it counts. It must match
    // "--now" or "-n" exactly, case and spaces included. What follows it is ignored, and an empty
    // list gives false.
    const struct {
        QStringList Arguments;
        bool RunsAtOnce;
    } cases[] = {
        {{"TestQuillmark", "--now"}, true},
        {{"TestQuillmark", "-n"}, true},
        {{"TestQuillmark", "--now", "extra"}, true},
        {{"TestQuillmark"}, false},
        {{}, false},
        {{"TestQuillmark", "--NOW"}, false},
        {{"TestQuillmark", "-N"}, false},
        {{"TestQuillmark", "now"}, false},
        {{"TestQuillmark", "--now "}, false},
        {{"TestQuillmark", "-x", "--now"}, false},
    };
    for (const auto& row : cases)
        EXPECT_EQ(AsksForImmediateRun(row.Arguments), row.RunsAtOnce) << row.Arguments.join(' ').toStdString();
}

TEST_F(RunnerWindowTest, NowRunsEveryTestOnceTheWindowIsShown)
{
    Open({"TestQuillmark", "-n"});
    // The run is started from the event loop after Open(), so the test waits for a result instead
    // of reading one at once.
    ASSERT_TRUE(QTest::qWaitFor([this] { return FWindow->LastResult() != nullptr; }, 5000));
    EXPECT_EQ(FWindow->LastResult()->RunCount(), 4);
    EXPECT_FALSE(FWindow->IsRunning());
}

TEST_F(RunnerWindowTest, WithoutNowNothingRuns)
{
    Open({"TestQuillmark", "--NOW"});
    // Lets events pass, so that a run started late would have the time to show itself.
    QTest::qWait(100);
    EXPECT_EQ(FWindow->LastResult(), nullptr);
    EXPECT_EQ(MarkOf(Test(Sample, "TestPasses")), TNodeMark::None);
}

TEST_F(RunnerWindowTest, CtrlCCopiesInAFocusedTextFieldAndQuitsElsewhere)
{
    Open();
    FWindow->RunAction().trigger(); // gives the log and the report page some text
    // Keyboard focus works only in an active window, and the Ctrl+C rule depends on which widget
    // has the focus.
    QApplication::setActiveWindow(FWindow.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(FWindow.get()));

    // The selections are made before the table below is filled, because the table stores the
    // selected texts as they are at that moment.
    FWindow->FilterBox().setText(QStringLiteral("Passes"));
    FWindow->FilterBox().selectAll();
    FWindow->Log().selectAll();
    FWindow->ReportPage().XmlView().selectAll();
    const struct {
        QWidget* Field;
        QString Selected;
    } fields[] = {
        {&FWindow->FilterBox(), QStringLiteral("Passes")},
        {&FWindow->Log(), FWindow->Log().textCursor().selectedText()},
        {&FWindow->ReportPage().XmlView(), FWindow->ReportPage().XmlView().textCursor().selectedText()},
    };
    for (const auto& row : fields) {
        // A widget on a page that is not shown cannot take the focus, so the page holding the
        // field is brought up first.
        FWindow->Pages().setCurrentWidget(row.Field == &FWindow->ReportPage().XmlView()
                                              ? static_cast<QWidget*>(&FWindow->ReportPage())
                                              : FWindow->Pages().widget(0));
        row.Field->setFocus();
        // Clears what the previous field copied, so a key press that copies nothing cannot pass
        // with the old text.
        QApplication::clipboard()->clear();
        QTest::keyClick(row.Field, Qt::Key_C, Qt::ControlModifier);
        EXPECT_TRUE(FWindow->isVisible()) << row.Field->objectName().toStdString();
        EXPECT_FALSE(row.Selected.isEmpty());
        // QPlainTextEdit puts U+2029 between paragraphs in a selection and '\n' on the clipboard.
        EXPECT_EQ(QApplication::clipboard()->text(), QString(row.Selected).replace(QChar(0x2029), '\n'))
            << row.Field->objectName().toStdString();
    }

    // The tree is not a text field, so here the same keys close the window. It comes last because
    // nothing can be typed into the window afterwards.
    FWindow->Pages().setCurrentIndex(0);
    FWindow->Tree().setFocus();
    QTest::keyClick(&FWindow->Tree(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_FALSE(FWindow->isVisible());
}

} // namespace
