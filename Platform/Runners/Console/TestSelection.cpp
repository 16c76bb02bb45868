/*
 * Decides from two lists of names which test cases are chosen; a match in either list is enough.
 * AsSelector passes that rule to the code that runs or lists tests, and CheckEveryNameMatches
 * throws on a name that fits nothing. Names are compared exactly, including upper and lower case.
 */
#include "Platform/Runners/Console/TestSelection.h"

#include <algorithm>

#include "Platform/Runners/Console/ConsoleOptions.h"
#include "Platform/TestFramework/Test.h"

namespace {
// For TestHookUp in TTestCaseExcel, both "TestHookUp" and "TTestCaseExcel.TestHookUp" match. The
// bare name matches in every suite that has a test so called.
bool NamesTest(const std::string& aName, const TTest& aTestCase)
{
    return aName == aTestCase.GetTestName() || aName == aTestCase.GetTestSuiteName() + "." + aTestCase.GetTestName();
}
} // namespace

TTestSelection::TTestSelection(std::vector<std::string> aSuites, std::vector<std::string> aTests)
    : FSuites(std::move(aSuites)), FTests(std::move(aTests))
{}

bool TTestSelection::IsSelected(const TTest& aTestCase) const
{
    if (FSuites.empty() && FTests.empty()) {
        return true;
    }
    return SuiteNamed(aTestCase) || TestNamed(aTestCase);
}

TTestSelector TTestSelection::AsSelector() const
{
    // The lambda keeps a pointer to this object, so the selection must outlive the selector and
    // its copies.
    return [this](const TTest& aTestCase) { return IsSelected(aTestCase); };
}

bool TTestSelection::SuiteNamed(const TTest& aTestCase) const
{
    return std::find(FSuites.begin(), FSuites.end(), aTestCase.GetTestSuiteName()) != FSuites.end();
}

bool TTestSelection::TestNamed(const TTest& aTestCase) const
{
    return std::any_of(FTests.begin(), FTests.end(),
                       [&aTestCase](const std::string& aName) { return NamesTest(aName, aTestCase); });
}

void TTestSelection::CheckEveryNameMatches(TTest& aRoot) const
{
    const std::vector<TTest*> testCases = CollectTestCases(aRoot);
    for (const std::string& suite : FSuites) {
        if (std::none_of(testCases.begin(), testCases.end(),
                         [&suite](const TTest* aTest) { return aTest->GetTestSuiteName() == suite; })) {
            throw EUsageError("no suite named '" + suite + "'");
        }
    }
    for (const std::string& test : FTests) {
        // Uses the same NamesTest as the selection, so a name accepted here is sure to select
        // something under the same root.
        if (std::none_of(testCases.begin(), testCases.end(),
                         [&test](const TTest* aTest) { return NamesTest(test, *aTest); })) {
            throw EUsageError("no test named '" + test + "'");
        }
    }
}
