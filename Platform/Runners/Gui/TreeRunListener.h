#pragma once
// Shows a run as it happens: the running test in the log, then its mark, duration, failure
// details and calls in the tree, and the counts. Pending window events are handled before and
// after each test, so the window repaints and the Stop button answers between tests.

#include <QElapsedTimer>

#include <optional>

#include "Platform/TestFramework/TestFailure.h"
#include "Platform/TestFramework/TestListener.h"

class QPlainTextEdit;
class TCallLineCapture;
class TRunCountsBar;
class TTestResult;
class TTestTreeWidget;

class TTreeRunListener final : public ITestListener {
public:
    // Adds itself to aResult's listeners for its lifetime.
    TTreeRunListener(TTestResult& aResult, TTestTreeWidget& aTree, TRunCountsBar& aCounts, QPlainTextEdit& aLog,
                     TCallLineCapture& aCalls);
    ~TTreeRunListener();
    TTreeRunListener(const TTreeRunListener&) = delete;
    TTreeRunListener& operator=(const TTreeRunListener&) = delete;

    void StartTest(TTest& aTest) override;
    void EndTest(TTest& aTest) override;
    void AddFailure(TTest& aTest, const TTestFailure& aFailure) override;
    void AddError(TTest& aTest, const TTestFailure& anError) override;

    // Seconds since the listener was created (the run's start).
    double ElapsedSeconds() const;

private:
    TTestResult& FResult;
    TTestTreeWidget& FTree;
    TRunCountsBar& FCounts;
    QPlainTextEdit& FLog;
    TCallLineCapture& FCalls;
    std::optional<TTestFailure> FFailure;
    QElapsedTimer FClock;
};
