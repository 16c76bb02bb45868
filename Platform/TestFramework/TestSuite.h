#pragma once
// A named node owning its child tests, run in the order they were added.

#include <memory>
#include <string>
#include <vector>

#include "Platform/TestFramework/Test.h"

class TTestSuite : public TTest {
public:
    explicit TTestSuite(std::string aName);

    const std::string& GetTestName() const override { return FName; }
    const std::string& GetTestSuiteName() const override { return FParentName; }
    int CountTestCases() const override;
    int GetChildTestCount() const override { return static_cast<int>(FTests.size()); }
    TTest& GetChildTest(int aIndex) const override;
    void Run(TTestResult& aResult) override;

    // Takes ownership; returns the added test. A child suite learns this suite's name as its
    // suite name.
    TTest& AddTest(std::unique_ptr<TTest> aTest);

private:
    std::string FName;
    std::string FParentName;
    std::vector<std::unique_ptr<TTest>> FTests;
};
