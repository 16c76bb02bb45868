#pragma once
// The runs of a result grouped by suite, suites in the order their first test ran; what both
// report writers walk.

#include <string>
#include <vector>

#include "Platform/TestFramework/TestResult.h"

struct TSuiteRuns {
    std::string SuiteName;
    std::vector<const TTestRun*> Runs;
    int FailureCount = 0;
    int ErrorCount = 0;
    int LeakCount = 0; // tests whose outcome is Leaked
    double ElapsedSeconds = 0.0;
};

std::vector<TSuiteRuns> GroupRunsBySuite(const TTestResult& aResult);
