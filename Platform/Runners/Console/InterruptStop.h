#pragma once
// The console run's stop on SIGINT or SIGTERM (see InterruptSignals.h): a listener that asks the
// run to stop once a signal has come, checked as each test case starts and ends.

#include "Platform/TestFramework/InterruptSignals.h"
#include "Platform/TestFramework/TestListener.h"

class TTestResult;

class TInterruptStop : public ITestListener {
public:
    explicit TInterruptStop(TTestResult& aResult);

    void StartTest(TTest& aTest) override;
    void EndTest(TTest& aTest) override;
    void AddFailure(TTest& aTest, const TTestFailure& aFailure) override;
    void AddError(TTest& aTest, const TTestFailure& anError) override;

private:
    void StopIfSignalled();

    TTestResult& FResult;
    TInterruptSignals FSignals;
};
