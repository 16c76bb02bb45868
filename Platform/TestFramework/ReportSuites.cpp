/*
 * Groups a result's runs by suite name in one pass, which also counts the outcomes and sums the
 * times.
 */
#include "Platform/TestFramework/ReportSuites.h"

#include <algorithm>

std::vector<TSuiteRuns> GroupRunsBySuite(const TTestResult& aResult)
{
    std::vector<TSuiteRuns> suites;
    for (const TTestRun& run : aResult.GetRuns()) {
        auto suite = std::find_if(suites.begin(), suites.end(),
                                  [&run](const TSuiteRuns& aSuite) { return aSuite.SuiteName == run.TestSuiteName; });
        if (suite == suites.end()) {
            suite = suites.insert(suites.end(), TSuiteRuns{run.TestSuiteName, {}, 0, 0, 0, 0.0});
        }
        // Points into the result's own run vector, so the groups hold only while the result lives
        // and records no further run.
        suite->Runs.push_back(&run);
        suite->FailureCount += run.Outcome == TTestOutcome::Failed ? 1 : 0;
        suite->ErrorCount += run.Outcome == TTestOutcome::Error ? 1 : 0;
        suite->LeakCount += run.Outcome == TTestOutcome::Leaked ? 1 : 0;
        suite->ElapsedSeconds += run.ElapsedSeconds;
    }
    return suites;
}
