/*
 * Gives the window tests something to run with known outcomes: TestPasses and TestAlone pass,
 * TestFailsAssertion fails and TestRaisesException throws. What they log and record goes into
 * public statics, so the expectations compare with the same values.
 */
#include "tests/Platform/Runners/SampleTests.h"

#include "Platform/Rtl/Exception.h"
#include "Platform/TestFramework/PublishedTests.h"
#include "Platform/TestFramework/TestRegistry.h"
#include "Source/Diagnostics/Diagnostics.h"

QUILLMARK_PUBLISHED_TESTS(TSampleTests, TestPasses, TestFailsAssertion, TestRaisesException)
QUILLMARK_PUBLISHED_TESTS(TOtherSampleTests, TestAlone)

std::function<void()> TSampleTests::DuringPassingTest;
const std::string TSampleTests::PassingTestCall = "PutProperty DispID: 558 HRESULT: 0";
const std::string TSampleTests::FailingCall = "CallProcedure DispID: 302 HRESULT: -2147352567";
const char* const TSampleTests::SourceFile = __FILE__;
// Stays 0 until TestFailsAssertion has run.
unsigned TSampleTests::FailingAssertionLine = 0;

void TSampleTests::TestPasses()
{
    LogMessage(PassingTestCall);
    // Runs after the call is logged and before the assertion, so the hook acts while the test is
    // still going on.
    if (DuringPassingTest)
        DuringPassingTest();
    AssertTrue("always true", true);
}

void TSampleTests::TestFailsAssertion()
{
    // The line recorded must be the assertion's own.
    // clang-format off
    FailingAssertionLine = __LINE__; AssertTrue("values differ", false);
    // clang-format on
}

void TSampleTests::TestRaisesException()
{
    LogMessage(PassingTestCall);
    LogMessage(FailingCall);
    throw Exception("server went away");
}

void TOtherSampleTests::TestAlone() { AssertTrue("alone", 1 + 1 == 2); }

void RegisterSampleTests()
{
    // The order of these two calls is the order of the suites in the tree.
    RegisterTest<TSampleTests>();
    RegisterTest<TOtherSampleTests>();
}
