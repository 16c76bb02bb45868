#pragma once
// Observer of a run (the runners' progress display). Calls come on the running thread, in this
// order per test case: StartTest, then at most one of AddFailure / AddError, then EndTest.

class TTest;
struct TTestFailure;

class ITestListener {
public:
    virtual ~ITestListener() = default;
    virtual void StartTest(TTest& aTest) = 0;
    virtual void EndTest(TTest& aTest) = 0;
    virtual void AddFailure(TTest& aTest, const TTestFailure& aFailure) = 0;
    virtual void AddError(TTest& aTest, const TTestFailure& anError) = 0;

protected:
    ITestListener() = default;
    ITestListener(const ITestListener&) = default;
    ITestListener& operator=(const ITestListener&) = default;
};
