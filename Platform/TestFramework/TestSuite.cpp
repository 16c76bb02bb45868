/*
 * Keeps child tests in the order added and runs them by handing itself, with a selector that
 * accepts everything, to RunSelectedTests, so nested suites are flattened and a stop request is
 * honoured between test cases.
 */
#include "Platform/TestFramework/TestSuite.h"

#include <stdexcept>

#include "Platform/TestFramework/TestRunning.h"

TTestSuite::TTestSuite(std::string aName) : FName(std::move(aName)) {}

int TTestSuite::CountTestCases() const
{
    int count = 0;
    for (const auto& test : FTests) {
        count += test->CountTestCases();
    }
    return count;
}

TTest& TTestSuite::GetChildTest(int aIndex) const
{
    if (aIndex < 0 || aIndex >= GetChildTestCount()) {
        throw std::out_of_range("suite " + FName + " has no child test " + std::to_string(aIndex));
    }
    return *FTests[static_cast<std::size_t>(aIndex)];
}

void TTestSuite::Run(TTestResult& aResult)
{
    RunSelectedTests(
        *this, [](const TTest&) { return true; }, aResult);
}

TTest& TTestSuite::AddTest(std::unique_ptr<TTest> aTest)
{
    // Only the direct parent's name is handed down: with A holding B holding C, C reports B.
    if (auto* suite = dynamic_cast<TTestSuite*>(aTest.get())) {
        suite->FParentName = FName;
    }
    FTests.push_back(std::move(aTest));
    return *FTests.back();
}
