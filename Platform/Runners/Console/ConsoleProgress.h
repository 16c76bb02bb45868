#pragma once
// One progress line per test case, written when it ends:
//   TTestCaseExcel.TestHookUp ... passed (0.004 s)
//   TTestCaseExcel.TestRowFormatting ... FAILED (0.003 s)
//   TTestCaseExcel.TestFontFormatting ... ERROR (0.002 s)
//   TLeakDemo.TestKeepsARange ... LEAKED (0.002 s)

#include <iosfwd>

#include "Platform/TestFramework/TestListener.h"

class TTestResult;

class TConsoleProgress : public ITestListener {
public:
    TConsoleProgress(std::ostream& aStream, const TTestResult& aResult);

    void StartTest(TTest& aTest) override;
    void EndTest(TTest& aTest) override;
    void AddFailure(TTest& aTest, const TTestFailure& aFailure) override;
    void AddError(TTest& aTest, const TTestFailure& anError) override;

private:
    std::ostream& FStream;
    const TTestResult& FResult;
};
