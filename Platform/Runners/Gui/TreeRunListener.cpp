/*
 * Passes the events of a test run on to the tree, the counts bar and the log. For each test,
 * StartTest clears the remembered failure and begins the call capture, AddFailure or AddError may
 * store a failure, and EndTest combines it with the recorded run into one shown result. The
 * callbacks run window events themselves, so window handlers can execute in the middle of a run.
 */
#include "Platform/Runners/Gui/TreeRunListener.h"

#include <QCoreApplication>
#include <QPlainTextEdit>

#include "Platform/Runners/Gui/CallLineCapture.h"
#include "Platform/Runners/Gui/RunCountsBar.h"
#include "Platform/Runners/Gui/ShownResult.h"
#include "Platform/Runners/Gui/TestMarks.h"
#include "Platform/Runners/Gui/TestTreeWidget.h"
#include "Platform/TestFramework/SecondsText.h"
#include "Platform/TestFramework/Test.h"
#include "Platform/TestFramework/TestResult.h"

namespace {

QString QualifiedName(const TTest& aTest)
{
    return QString::fromStdString(aTest.GetTestSuiteName() + "." + aTest.GetTestName());
}

TNodeMark MarkFor(TTestOutcome anOutcome)
{
    switch (anOutcome) {
    case TTestOutcome::Passed: return TNodeMark::Passed;
    case TTestOutcome::Failed: return TNodeMark::Failed;
    case TTestOutcome::Error: return TNodeMark::Error;
    case TTestOutcome::Leaked: return TNodeMark::Leaked;
    }
    // Reached for a value outside the enumerators; the switch has no default, so compilers can
    // warn when a new outcome is not handled.
    return TNodeMark::None;
}

} // namespace

TTreeRunListener::TTreeRunListener(TTestResult& aResult, TTestTreeWidget& aTree, TRunCountsBar& aCounts,
                                   QPlainTextEdit& aLog, TCallLineCapture& aCalls)
    : FResult(aResult), FTree(aTree), FCounts(aCounts), FLog(aLog), FCalls(aCalls)
{
    FClock.start();
    // Registered last, when the members the callbacks use are set up. The destructor removes the
    // listener again, so aResult has to outlive it.
    FResult.AddListener(*this);
}

TTreeRunListener::~TTreeRunListener() { FResult.RemoveListener(*this); }

double TTreeRunListener::ElapsedSeconds() const { return static_cast<double>(FClock.nsecsElapsed()) / 1e9; }

void TTreeRunListener::StartTest(TTest& aTest)
{
    FFailure.reset();
    FTree.ShowRunning(aTest);
    FLog.appendPlainText(QStringLiteral("Running %1 (%2 executed, %3 elapsed)")
                             .arg(QualifiedName(aTest))
                             .arg(FResult.RunCount())
                             .arg(QString::fromStdString(DurationText(ElapsedSeconds()))));
    // Handled before BeginTest, so work done by window handlers comes ahead of this test's
    // capture.
    QCoreApplication::processEvents();
    FCalls.BeginTest();
}

// Keeps a copy for EndTest. There is one slot for failures and errors, so a later report for the
// same test replaces the earlier one.
void TTreeRunListener::AddFailure(TTest&, const TTestFailure& aFailure) { FFailure = aFailure; }

void TTreeRunListener::AddError(TTest&, const TTestFailure& anError) { FFailure = anError; }

void TTreeRunListener::EndTest(TTest& aTest)
{
    TShownResult shown;
    // Ends the capture first, before the tree is updated and window events run, and whether or not
    // a run is found.
    shown.Calls = FCalls.EndTest();
    if (const TTestRun* run = FResult.FindRun(aTest)) {
        shown.Mark = MarkFor(run->Outcome);
        shown.Seconds = run->ElapsedSeconds;
        shown.Failure = FFailure;
        shown.Leaks = run->Leaks;
        FTree.ShowResult(aTest, shown);
    }
    FCounts.Show(FResult.RunCount(), FResult.ErrorCount(), FResult.FailureCount(), FResult.LeakCount());
    QCoreApplication::processEvents();
}
