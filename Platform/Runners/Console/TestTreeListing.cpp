/*
 * Builds the listing depth first, each node ahead of its children, by appending to one string. A
 * suite below the root is printed only after a search of its subtree has found a selected case.
 */
#include "Platform/Runners/Console/TestTreeListing.h"

#include "Platform/TestFramework/TestCase.h"

namespace {
bool HasSelectedTestCase(TTest& aNode, const TTestSelector& anIsSelected)
{
    for (TTest* testCase : CollectTestCases(aNode)) {
        if (anIsSelected(*testCase)) {
            return true;
        }
    }
    return false;
}

void ListNode(TTest& aNode, const TTestSelector& anIsSelected, int aDepth, std::string& anOut)
{
    const bool isTestCase = dynamic_cast<TTestCase*>(&aNode) != nullptr;
    // A test case is put to the selector directly, a suite is judged by the cases under it. Depth
    // 0 is exempt, so a root suite is printed even when nothing is selected.
    if (isTestCase ? !anIsSelected(aNode) : (aDepth > 0 && !HasSelectedTestCase(aNode, anIsSelected))) {
        return;
    }
    anOut += std::string(static_cast<std::size_t>(aDepth) * 2, ' ') + aNode.GetTestName() + "\n";
    for (int i = 0; i < aNode.GetChildTestCount(); ++i) {
        ListNode(aNode.GetChildTest(i), anIsSelected, aDepth + 1, anOut);
    }
}
} // namespace

std::string ListTestTree(TTest& aRoot, const TTestSelector& anIsSelected)
{
    std::string out;
    ListNode(aRoot, anIsSelected, 0, out);
    return out;
}
