/*
 * Flattens a test tree into its test cases, then runs the chosen ones. CollectTestCases finishes
 * before the first test starts, so its list of plain pointers relies on the tree keeping its nodes
 * alive throughout the run.
 */
#include "Platform/TestFramework/TestRunning.h"

#include "Platform/TestFramework/TestCase.h"
#include "Platform/TestFramework/TestResult.h"

void RunSelectedTests(TTest& aRoot, const TTestSelector& anIsSelected, TTestResult& aResult)
{
    for (TTest* test : CollectTestCases(aRoot)) {
        if (aResult.IsStopRequested()) {
            return;
        }
        if (anIsSelected(*test)) {
            // The cast holds because CollectInto adds a node only after a dynamic_cast to
            // TTestCase has succeeded.
            aResult.RunTestCase(static_cast<TTestCase&>(*test));
        }
    }
}

void RunTests(const std::vector<TTest*>& aTests, TTestResult& aResult)
{
    for (TTest* test : aTests) {
        if (aResult.IsStopRequested()) {
            return;
        }
        test->Run(aResult);
    }
}

namespace {
void CollectInto(TTest& aNode, std::vector<TTest*>& aTestCases)
{
    if (dynamic_cast<TTestCase*>(&aNode) != nullptr) {
        aTestCases.push_back(&aNode);
        return;
    }
    for (int i = 0; i < aNode.GetChildTestCount(); ++i) {
        CollectInto(aNode.GetChildTest(i), aTestCases);
    }
}
} // namespace

std::vector<TTest*> CollectTestCases(TTest& aRoot)
{
    std::vector<TTest*> testCases;
    CollectInto(aRoot, testCases);
    return testCases;
}
