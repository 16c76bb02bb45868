#pragma once
// TTestCase: one instance per published method of a test class. The instance is created when
// its class is registered, keeps its fixture fields between runs, and is reused by every run.
//
// A test class derives from TTestCase, overrides SetUp/TearDown as needed, declares its test
// methods public, and lists them once beside the class, in declaration order:
//
//   class TMyTests : public TTestCase {
//   public:
//     void SetUp() override;
//     void TestOne();
//     void TestTwo();
//   };
//   QUILLMARK_PUBLISHED_TESTS(TMyTests, TestOne, TestTwo)
//
// and registers it once: RegisterTest<TMyTests>() (see TestRegistry.h).

#include <string>

#include "Platform/TestFramework/Assert.h"
#include "Platform/TestFramework/Test.h"

class TTestCase;
class TTestCaseClass;

// Calls one published method on an instance of its class.
using TTestMethodInvoker = void (*)(TTestCase& aTestCase);

class TTestCase : public TAssert, public TTest {
public:
    ~TTestCase() override = default;

    virtual void SetUp() {}
    virtual void TearDown() {}

    const std::string& GetTestName() const override { return FTestName; }
    const std::string& GetTestSuiteName() const override { return FTestSuiteName; }
    int CountTestCases() const override { return 1; }
    int GetChildTestCount() const override { return 0; }
    TTest& GetChildTest(int aIndex) const override;
    void Run(TTestResult& aResult) override;

    // Runs the published method named by the test name (the framework's step between SetUp and
    // TearDown; TTestResult::RunTestCase wraps it in the protocol).
    void RunTest();

protected:
    TTestCase() = default;

private:
    friend class TTestCaseClass;
    void Bind(std::string aTestName, std::string aTestSuiteName, TTestMethodInvoker aMethod);

    std::string FTestName;
    std::string FTestSuiteName;
    TTestMethodInvoker FMethod = nullptr;
};
