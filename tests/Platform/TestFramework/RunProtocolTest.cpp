// The run protocol of one test case: which steps run, what is recorded, with which prefix.

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/TestFramework/TestFramework.h"

namespace {
// Runs a single planned test whose SetUp, method and TearDown can each raise a chosen kind of
// exception, then checks what the result recorded. The framework creates the TPlannedTest object
// itself, so the plan goes in through the global gPlan and the steps that ran come back through
// gJournal. RunProtocolTest takes its plans from the table kProtocolCases, while
// RunProtocolDetailTest sets a plan in each test. Either way the plan must be in place and the
// journal cleared before Run is called.
enum class TRaise { Nothing, Assertion, RtlException, StdException, Unknown };

struct TStepPlan {
    TRaise SetUp = TRaise::Nothing;
    TRaise Method = TRaise::Nothing;
    TRaise TearDown = TRaise::Nothing;
};

// Read while the steps run, not at registration. The SetUp of RunProtocolDetailTest does not reset
// it, so its tests assign all three steps and inherit nothing from the test before.
TStepPlan gPlan;
std::vector<std::string> gJournal;

// The step's name starts the message, so "SetUp asserted" and "Method asserted" tell in a failure
// which step raised it.
void Raise(TRaise aKind, const std::string& aStep)
{
    switch (aKind) {
    case TRaise::Nothing: return;
    // The condition is false, so AssertTrue throws from here, and this function is the place the
    // failure reports as its source.
    case TRaise::Assertion: TAssert::AssertTrue(aStep + " asserted", false); return;
    case TRaise::RtlException: throw Exception(aStep + " raised");
    case TRaise::StdException: throw std::runtime_error(aStep + " threw");
    // An int is no std::exception and has neither message nor class name to record, so the table
    // expects fixed texts for it.
    case TRaise::Unknown: throw 42;
    }
}

class TPlannedTest : public TTestCase {
public:
    void SetUp() override
    {
        // Journalled before raising, so a step that throws still counts as having run.
        gJournal.push_back("SetUp");
        Raise(gPlan.SetUp, "SetUp");
    }
    void TearDown() override
    {
        gJournal.push_back("TearDown");
        Raise(gPlan.TearDown, "TearDown");
    }
    void TestStep()
    {
        gJournal.push_back("Method");
        Raise(gPlan.Method, "Method");
    }
};
QUILLMARK_PUBLISHED_TESTS(TPlannedTest, TestStep)

struct TProtocolCase {
    const char* Name;
    TStepPlan Plan;
    std::vector<std::string> Journal;
    TTestOutcome Outcome;
    const char* ClassName; // of the recorded exception; "" when passed
    const char* Message;
};

// googletest finds this overload by argument lookup and prints the case's name in its messages
// instead of the bytes of the struct.
void PrintTo(const TProtocolCase& aCase, std::ostream* aStream) { *aStream << aCase.Name; }

// Must stay above kProtocolCases, which copies it during initialisation; within one source file
// that goes in order of definition.
const std::vector<std::string> kAllSteps{"SetUp", "Method", "TearDown"};
// When SetUp raises, both the method and TearDown are skipped.
const std::vector<std::string> kSetUpOnly{"SetUp"};

// A plan lists SetUp, Method and TearDown in that order. An assertion gives Failed and any other
// exception gives Error, whichever step raised it. Messages from SetUp and TearDown get a [SETUP]
// or [TEARDOWN] prefix, while the method's stays as raised. If the method and TearDown both raise,
// the outcome is the method's: an assertion followed by a std exception is Failed, not Error.
const TProtocolCase kProtocolCases[] = {
    {"passes", {}, kAllSteps, TTestOutcome::Passed, "", ""},
    {"method assertion is a failure",
     {TRaise::Nothing, TRaise::Assertion, TRaise::Nothing},
     kAllSteps,
     TTestOutcome::Failed,
     "EAssertionFailedError",
     "Method asserted"},
    {"method exception is an error",
     {TRaise::Nothing, TRaise::RtlException, TRaise::Nothing},
     kAllSteps,
     TTestOutcome::Error,
     "Exception",
     "Method raised"},
    {"std exception is an error named by its type",
     {TRaise::Nothing, TRaise::StdException, TRaise::Nothing},
     kAllSteps,
     TTestOutcome::Error,
     "std::runtime_error",
     "Method threw"},
    {"unknown exception is an error",
     {TRaise::Nothing, TRaise::Unknown, TRaise::Nothing},
     kAllSteps,
     TTestOutcome::Error,
     "unknown exception",
     "an exception of unknown type was raised"},
    {"SetUp assertion stops the test",
     {TRaise::Assertion, TRaise::Nothing, TRaise::Nothing},
     kSetUpOnly,
     TTestOutcome::Failed,
     "EAssertionFailedError",
     "[SETUP] SetUp asserted"},
    {"SetUp exception stops the test",
     {TRaise::RtlException, TRaise::Nothing, TRaise::Nothing},
     kSetUpOnly,
     TTestOutcome::Error,
     "Exception",
     "[SETUP] SetUp raised"},
    {"TearDown exception after the method completed",
     {TRaise::Nothing, TRaise::Nothing, TRaise::RtlException},
     kAllSteps,
     TTestOutcome::Error,
     "Exception",
     "[TEARDOWN] TearDown raised"},
    {"TearDown assertion after the method completed",
     {TRaise::Nothing, TRaise::Nothing, TRaise::Assertion},
     kAllSteps,
     TTestOutcome::Failed,
     "EAssertionFailedError",
     "[TEARDOWN] TearDown asserted"},
    {"method and TearDown both raise: the method's is the cause",
     {TRaise::Nothing, TRaise::Assertion, TRaise::StdException},
     kAllSteps,
     TTestOutcome::Failed,
     "EAssertionFailedError",
     "Method asserted"},
};

class RunProtocolTest : public ::testing::TestWithParam<TProtocolCase> {
protected:
    void SetUp() override
    {
        gJournal.clear();
        gPlan = GetParam().Plan;
    }
    void TearDown() override { ReleaseTestRegistry(); }
};

TEST_P(RunProtocolTest, RecordsWhatTheStepsDid)
{
    const TProtocolCase& expected = GetParam();
    TTestSuite& suite = RegisterTest<TPlannedTest>();
    TTestResult result;
    suite.Run(result);

    EXPECT_EQ(gJournal, expected.Journal);
    ASSERT_EQ(result.RunCount(), 1);
    const TTestRun& run = result.GetRuns().front();
    EXPECT_EQ(run.Outcome, expected.Outcome);
    EXPECT_EQ(run.TestName, "TestStep");
    EXPECT_EQ(run.TestSuiteName, "TPlannedTest");
    // At most one of the two counters is 1, and for a passed test both are 0.
    EXPECT_EQ(result.FailureCount(), expected.Outcome == TTestOutcome::Failed ? 1 : 0);
    EXPECT_EQ(result.ErrorCount(), expected.Outcome == TTestOutcome::Error ? 1 : 0);
    if (expected.Outcome == TTestOutcome::Passed) {
        EXPECT_TRUE(result.GetFailures().empty());
        // The index points into the result's list of failures, and -1 means the run has no entry
        // there.
        EXPECT_EQ(run.FailureIndex, -1);
        // A passed run has no failure to look at, and front() below would be undefined on the
        // empty list.
        return;
    }
    ASSERT_EQ(result.GetFailures().size(), 1u);
    const TTestFailure& failure = result.GetFailures().front();
    EXPECT_EQ(failure.ExceptionClassName, expected.ClassName);
    EXPECT_EQ(failure.ExceptionMessage, expected.Message);
    EXPECT_EQ(failure.IsFailure, expected.Outcome == TTestOutcome::Failed);
    // Compared by address: the failure points at the registered test itself, which lives until
    // TearDown releases the registry.
    EXPECT_EQ(failure.FailedTest, &suite.GetChildTest(0));
    EXPECT_EQ(failure.TestName, "TestStep");
    EXPECT_EQ(failure.TestSuiteName, "TPlannedTest");
}

INSTANTIATE_TEST_SUITE_P(Steps, RunProtocolTest, ::testing::ValuesIn(kProtocolCases), [](const auto& anInfo) {
    std::string name;
    for (const char* c = anInfo.param.Name; *c != '\0'; ++c) {
        // googletest accepts only letters, digits and underscores here, so "SetUp exception stops
        // the test" becomes "SetUp_exception_stops_the_test". Names in the table must still differ
        // after this replacement. The cast is needed because isalnum is undefined for negative
        // char values.
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    }
    return name;
});

class RunProtocolDetailTest : public ::testing::Test {
protected:
    void SetUp() override { gJournal.clear(); }
    void TearDown() override { ReleaseTestRegistry(); }
};

TEST_F(RunProtocolDetailTest, AssertionFailureKnowsWhereItWasRaised)
{
    gPlan = {TRaise::Nothing, TRaise::Assertion, TRaise::Nothing};
    TTestResult result;
    RegisterTest<TPlannedTest>().Run(result);
    ASSERT_EQ(result.GetFailures().size(), 1u);
    const TTestFailure& failure = result.GetFailures().front();
    // The unit name is only the last part of the path; the whole path as the compiler saw it is in
    // SourceFileName.
    EXPECT_EQ(failure.SourceUnitName, "RunProtocolTest.cpp");
    // The location is that of the AssertTrue call, so it names Raise and not the test method that
    // called it.
    EXPECT_EQ(failure.SourceMethodName, "{anonymous}::Raise");
    EXPECT_GT(failure.LineNumber, 0u);
    EXPECT_EQ(failure.SourceFileName, __FILE__);
}

TEST_F(RunProtocolDetailTest, ErrorWithoutLocationLeavesItEmpty)
{
    gPlan = {TRaise::Nothing, TRaise::RtlException, TRaise::Nothing};
    TTestResult result;
    RegisterTest<TPlannedTest>().Run(result);
    ASSERT_EQ(result.GetFailures().size(), 1u);
    // This exception was thrown without a source location, so the texts stay empty and the line is
    // 0.
    EXPECT_TRUE(result.GetFailures().front().SourceUnitName.empty());
    EXPECT_TRUE(result.GetFailures().front().SourceFileName.empty());
    EXPECT_EQ(result.GetFailures().front().LineNumber, 0u);
}

TEST_F(RunProtocolDetailTest, TearDownExceptionAfterAFailedMethodIsKeptBesideTheCause)
{
    gPlan = {TRaise::Nothing, TRaise::Assertion, TRaise::StdException};
    TTestResult result;
    RegisterTest<TPlannedTest>().Run(result);
    ASSERT_EQ(result.GetFailures().size(), 1u);
    // The only failure listed is the method's. What TearDown raised goes into its note, as class
    // name, prefix and message.
    EXPECT_EQ(result.GetFailures().front().TearDownNote, "std::runtime_error: [TEARDOWN] TearDown threw");
}

TEST(AssertTest, RaisesExactlyTheMessageOnlyWhenFalse)
{
    EXPECT_NO_THROW(TAssert::AssertTrue("never shown", true));
    try {
        TAssert::AssertTrue("Font is bold", false);
        // The checks stand in the handler, so without this line an AssertTrue that returned would
        // let the test pass.
        FAIL() << "AssertTrue(false) returned";
    } catch (const EAssertionFailedError& e) {
        EXPECT_EQ(e.Message(), "Font is bold");
        EXPECT_STREQ(e.ClassName(), "EAssertionFailedError");
        EXPECT_STREQ(e.what(), "Font is bold");
    }
}
} // namespace
