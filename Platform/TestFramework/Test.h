#pragma once
// The abstract node of the test tree: the root suite ("All Tests"), one suite per registered
// class, one TTestCase per published method. Nodes are owned by their parent suite and keep
// their address for the whole life of the registry, so a runner may key its own data by TTest*.

#include <string>

class TTestResult;

class TTest {
public:
    TTest() = default;
    TTest(const TTest&) = delete;
    TTest& operator=(const TTest&) = delete;
    virtual ~TTest() = default;

    // A test case: its method name. A suite: its name (the class name for a registered class).
    virtual const std::string& GetTestName() const = 0;
    // A test case: the name of its suite (the class name). A suite: the name of the suite holding
    // it, empty for the root.
    virtual const std::string& GetTestSuiteName() const = 0;
    // Number of test cases at and below this node (1 for a test case).
    virtual int CountTestCases() const = 0;
    // Direct children (0 for a test case).
    virtual int GetChildTestCount() const = 0;
    // Child aIndex, 0-based, in tree order; std::out_of_range when aIndex is not a child's index.
    virtual TTest& GetChildTest(int aIndex) const = 0;
    // Runs every test case at and below this node in tree order, recording into aResult; checks
    // aResult.IsStopRequested() before each test case.
    virtual void Run(TTestResult& aResult) = 0;
};
