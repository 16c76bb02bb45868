/*
 * Holds the root suite through a static pointer, filled on demand, so that it can be freed and
 * made anew; references to suites taken before ReleaseTestRegistry dangle after it.
 */
#include "Platform/TestFramework/TestRegistry.h"

#include <memory>

namespace {
std::unique_ptr<TTestSuite>& RootSuite()
{
    static std::unique_ptr<TTestSuite> theRoot;
    return theRoot;
}
} // namespace

TTestSuite& GetTestRegistry()
{
    std::unique_ptr<TTestSuite>& root = RootSuite();
    if (!root) {
        root = std::make_unique<TTestSuite>("All Tests");
    }
    return *root;
}

void ReleaseTestRegistry() { RootSuite().reset(); }

TTestSuite& RegisterTest(const TTestCaseClass& aTestCaseClass)
{
    return static_cast<TTestSuite&>(GetTestRegistry().AddTest(aTestCaseClass.CreateSuite()));
}
