#pragma once
// The window tests' own test classes, registered into the process-wide registry by main():
// one suite with a passing test, one failing by assertion and one raising an Exception, and a
// second suite so that the tree, the order and the filter have more than one branch.

#include <functional>
#include <string>

#include "Platform/TestFramework/TestCase.h"

class TSampleTests : public TTestCase {
public:
    // Called inside TestPasses when set: lets a window test act while a run is going on.
    static std::function<void()> DuringPassingTest;
    // The invoke lines TestPasses and TestRaisesException hand to the diagnostics module.
    static const std::string PassingTestCall;
    static const std::string FailingCall;
    // Where TestFailsAssertion's assertion is written.
    static const char* const SourceFile;
    static unsigned FailingAssertionLine;

    void TestPasses();
    void TestFailsAssertion();
    void TestRaisesException();
};

class TOtherSampleTests : public TTestCase {
public:
    void TestAlone();
};

void RegisterSampleTests();
