#pragma once
// Which test cases --suite and --test choose. A test case is selected when its suite is named
// by a --suite, or a --test names it as "NAME" or "SUITE.NAME"; with neither, all are.

#include <string>
#include <vector>

#include "Platform/TestFramework/TestRunning.h"

class TTest;

class TTestSelection {
public:
    TTestSelection(std::vector<std::string> aSuites, std::vector<std::string> aTests);

    bool IsSelected(const TTest& aTestCase) const;
    TTestSelector AsSelector() const;

    // Raises EUsageError naming the first --suite or --test that matches no test case under
    // aRoot, so a misspelt name is reported instead of running nothing.
    void CheckEveryNameMatches(TTest& aRoot) const;

private:
    bool SuiteNamed(const TTest& aTestCase) const;
    bool TestNamed(const TTest& aTestCase) const;

    std::vector<std::string> FSuites;
    std::vector<std::string> FTests;
};
