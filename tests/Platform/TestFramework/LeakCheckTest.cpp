// The check after each test for what it left alive: a probe of the test's own stands for the
// program's, over a world of live objects the test classes below change as automation code
// would. One test class per outcome; the reports as they show a leak.

#include <gtest/gtest.h>

#include <memory>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "Platform/TestFramework/TestFramework.h"

namespace {
// What is alive, as the probe finds it.
TLiveObjectCensus gWorld;
// Gives each object an id of its own, so that two objects alike in all else can still be told
// apart.
std::uint64_t gLastId = 0;

// The reference returned lasts only until gWorld.Objects next changes, since adding or erasing may
// move the elements.
TLiveObject& Make(const std::string& aKind, const std::string& aCreatedBy, unsigned aReferences = 1,
                  const std::string& anOwner = "libServer.so")
{
    gWorld.Objects.push_back({anOwner, ++gLastId, aKind, aCreatedBy, aReferences});
    return gWorld.Objects.back();
}

// Needs at least one live object, as erasing from an empty vector is undefined. The fixture's
// Application object meets that for a run of the whole registry.
void ReleaseOldest() { gWorld.Objects.erase(gWorld.Objects.begin()); }

class TWorldProbe final : public ILiveObjectProbe {
public:
    TLiveObjectCensus TakeCensus() override
    {
        // Counted before the possible throw, so failed attempts are included in the number the
        // tests check.
        ++Censuses;
        if (Fails) {
            throw std::runtime_error("the probe cannot tell");
        }
        // Returns a copy, so the census from before a test stays as it was while the test changes
        // gWorld.
        return gWorld;
    }
    int Censuses = 0;
    bool Fails = false;
};

class TLeakingTests : public TTestCase {
public:
    void TearDown() override
    {
        // Gives back only the "Temporary" objects. The first test passes only if the second census
        // comes after TearDown; taken earlier, it would still find that object.
        std::erase_if(gWorld.Objects, [](const TLiveObject& anObject) { return anObject.Kind == "Temporary"; });
    }

    void TestGivesBackWhatItTakes() { Make("Temporary", "Cells(9, 9)"); }
    void TestKeepsARange() { Make("Range", "Cells(1, 1)"); }
    void TestKeepsTwoRangesAndAWorkbook()
    {
        // The two equal Range entries have the Workbook between them, yet the report is expected
        // to join them as "2 Range from Cells(2, 1), 1 reference each".
        Make("Range", "Cells(2, 1)");
        Make("Workbook", "Add", 2);
        Make("Range", "Cells(2, 1)");
    }
    // An object alive before the test and released by it does not hide the one it keeps.
    void TestReleasesAnEarlierObjectAndKeepsAnother()
    {
        // In a full run five objects are alive here. One goes and one comes, so there are five
        // again, and comparing totals alone would miss the new one.
        ReleaseOldest();
        // With an empty creator the text leaves out the "from" part: "Font, 1 reference".
        Make("Font", "");
    }
    void TestFailsAndKeepsARange()
    {
        // Made before the assertion, which ends the method; the object then outlives a test that
        // failed.
        Make("Range", "Range(\"A1\")");
        AssertTrue("failed", false);
    }
    void TestErrsAndKeepsARange()
    {
        Make("Range", "Rows(4)");
        throw std::runtime_error("erred");
    }
    // Names an owner without listing its objects, which counts as one leak. The entry stays in
    // gWorld, yet the next test is not charged with it because it was there beforehand.
    void TestLeavesAModuleInUse() { gWorld.UnlistedOwnersInUse.push_back("libOther.so"); }
};
QUILLMARK_PUBLISHED_TESTS(TLeakingTests, TestGivesBackWhatItTakes, TestKeepsARange, TestKeepsTwoRangesAndAWorkbook,
                          TestReleasesAnEarlierObjectAndKeepsAnother, TestFailsAndKeepsARange, TestErrsAndKeepsARange,
                          TestLeavesAModuleInUse)

class TLeakingSetUp : public TTestCase {
public:
    void SetUp() override
    {
        // The object is made before the throw, so a set-up that fails halfway is still expected to
        // be charged with what it left, beside its error.
        Make("Application", "CreateInstance");
        throw std::runtime_error("no server");
    }
    void TestNeverRuns() {}
};
QUILLMARK_PUBLISHED_TESTS(TLeakingSetUp, TestNeverRuns)

class LeakCheckTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The world is global and changed by each run, so it is reset before anything is made or
        // registered.
        gWorld = {};
        gLastId = 0;
        Make("Application", "CreateInstance"); // alive before any test: never a test's leak
        RegisterTest<TLeakingTests>();
        RegisterTest<TLeakingSetUp>();
        FPrevious = InstallLiveObjectProbe(FProbe);
    }
    void TearDown() override
    {
        // Puts back the earlier probe, so that this one, which reads gWorld, does not serve other
        // tests in the program.
        InstallLiveObjectProbe(FPrevious);
        ReleaseTestRegistry();
    }

    // A result made now takes the installed probe.
    std::unique_ptr<TTestResult> RunAll()
    {
        auto result = std::make_unique<TTestResult>();
        GetTestRegistry().Run(*result);
        return result;
    }

    // The fixture keeps its own share after installing the probe, so a test can make it fail or
    // read its count.
    std::shared_ptr<TWorldProbe> FProbe = std::make_shared<TWorldProbe>();
    std::shared_ptr<ILiveObjectProbe> FPrevious;
};

// Holds what one test must be marked with. The outcome and the leaks are separate, because a
// failed or erring test can leak as well.
struct TOutcomeCase {
    const char* Test;
    TTestOutcome Outcome;
    const char* Leaks; // LeakText, "" for none
};

TEST_F(LeakCheckTest, EachTestIsMarkedByWhatItLeftAliveBesideItsOwnOutcome)
{
    const std::unique_ptr<TTestResult> result = RunAll();
    // Rows follow the run order, suites as registered and tests as published, because the loop
    // pairs them with the runs by index.
    const TOutcomeCase cases[] = {
        {"TestGivesBackWhatItTakes", TTestOutcome::Passed, ""},
        {"TestKeepsARange", TTestOutcome::Leaked, "leaked 1 object: Range from Cells(1, 1), 1 reference"},
        {"TestKeepsTwoRangesAndAWorkbook", TTestOutcome::Leaked,
         "leaked 3 objects: 2 Range from Cells(2, 1), 1 reference each; Workbook from Add, 2 references"},
        {"TestReleasesAnEarlierObjectAndKeepsAnother", TTestOutcome::Leaked, "leaked 1 object: Font, 1 reference"},
        {"TestFailsAndKeepsARange", TTestOutcome::Failed, "leaked 1 object: Range from Range(\"A1\"), 1 reference"},
        {"TestErrsAndKeepsARange", TTestOutcome::Error, "leaked 1 object: Range from Rows(4), 1 reference"},
        {"TestLeavesAModuleInUse", TTestOutcome::Leaked, "leaked 1 object: objects of libOther.so, not listed"},
        {"TestNeverRuns", TTestOutcome::Error, "leaked 1 object: Application from CreateInstance, 1 reference"},
    };
    // Stops here on a wrong number of runs, since the loop would otherwise index past the end.
    ASSERT_EQ(result->GetRuns().size(), std::size(cases));
    for (std::size_t index = 0; index < std::size(cases); ++index) {
        const TTestRun& run = result->GetRuns()[index];
        SCOPED_TRACE(cases[index].Test);
        EXPECT_EQ(run.TestName, cases[index].Test);
        EXPECT_EQ(run.Outcome, cases[index].Outcome);
        EXPECT_EQ(run.Leaks.Any() ? LeakText(run.Leaks) : "", cases[index].Leaks);
    }
    // Seven of the eight tests leave something, but only the four whose outcome is Leaked are
    // counted. The failed one and the two errors keep their own outcome and only carry the leak.
    EXPECT_EQ(result->LeakCount(), 4);
    EXPECT_EQ(result->FailureCount(), 1);
    EXPECT_EQ(result->ErrorCount(), 2);
    // Eight tests with two censuses each make 16, the test whose set-up throws included.
    EXPECT_EQ(FProbe->Censuses, 16) << "one census before and one after each test";
}

TEST_F(LeakCheckTest, LeaksFailTheRunUnlessAllowed)
{
    ReleaseTestRegistry();
    RegisterTest<TLeakingTests>();
    TTestResult result;
    // Child 0 is the only suite left in the registry, and its child 1 is the second published
    // test.
    RunTests({&GetTestRegistry().GetChildTest(0).GetChildTest(1)}, result); // TestKeepsARange
    ASSERT_EQ(result.LeakCount(), 1);
    EXPECT_FALSE(result.WasSuccessful());
    // Nothing is run again: the same result changes its verdict, so the allowance counts when the
    // question is asked.
    result.SetLeaksAllowed(true);
    EXPECT_TRUE(result.WasSuccessful());
}

TEST_F(LeakCheckTest, NoProbeOrAProbeThatCannotTellChecksNothing)
{
    {
        TTestResult result;
        // Takes the probe from this result only; the installed one stays for the result made
        // further down.
        result.SetLiveObjectProbe(nullptr);
        GetTestRegistry().Run(result);
        EXPECT_EQ(result.LeakCount(), 0);
        // Run 1 is TestKeepsARange, which does keep an object, so an empty leak shows that no
        // check was made.
        EXPECT_FALSE(result.GetRuns()[1].Leaks.Any());
    }
    FProbe->Fails = true;
    const std::unique_ptr<TTestResult> result = RunAll();
    EXPECT_EQ(result->LeakCount(), 0);
    // The range is kept again, but without a census to compare the test counts as passed.
    EXPECT_EQ(result->GetRuns()[1].Outcome, TTestOutcome::Passed);
    // Eight failed attempts, one before each test. The run above without a probe added none.
    EXPECT_EQ(FProbe->Censuses, 8) << "no census after a test when the one before failed";
}

// Times and dates differ from run to run; everything else is fixed.
std::string WithoutTimes(const std::string& aReport)
{
    // Keeps the attribute's name and replaces its number, so time="0.012" becomes time="T".
    std::string text = std::regex_replace(aReport, std::regex(R"((time|ElapsedTime)="[0-9.]+")"), "$1=\"T\"");
    text = std::regex_replace(text, std::regex(R"(timestamp="[0-9T:-]+")"), "timestamp=\"D\"");
    // Here the value stands between tags, so all text up to the next tag is replaced and the tag
    // itself is kept.
    text = std::regex_replace(text, std::regex(R"(<(DateTimeRan|TotalElapsedTime)>[^<]*<)"), "<$1>X<");
    return text;
}

TEST_F(LeakCheckTest, TheXmlReportGivesALeakedTestItsResultAndTheLeakAsAnElement)
{
    const std::string report = WithoutTimes(WriteXmlReport(*RunAll()));
    EXPECT_NE(report.find("  <NumberOfFailures>1</NumberOfFailures>\n  <NumberOfLeaks>4</NumberOfLeaks>\n"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("NumberOfFailures=\"1\" NumberOfLeaks=\"4\" ElapsedTime=\"T\">"), std::string::npos);
    // Three leaked objects make two elements: the two equal ranges share one with Count 2 and the
    // workbook has its own, and the outer Count is their sum, 3.
    EXPECT_NE(report.find("      <Test Name=\"TestKeepsTwoRangesAndAWorkbook\" Result=\"Leaked\" ElapsedTime=\"T\">\n"
                          "        <Leaks Count=\"3\">\n"
                          "          <Leak Kind=\"Range\" CreatedBy=\"Cells(2, 1)\" References=\"1\" Count=\"2\">2 "
                          "Range from Cells(2, 1), 1 reference each</Leak>\n"
                          "          <Leak Kind=\"Workbook\" CreatedBy=\"Add\" References=\"2\" Count=\"1\">Workbook "
                          "from Add, 2 references</Leak>\n"
                          "        </Leaks>\n"
                          "      </Test>\n"),
              std::string::npos)
        << report;
    // An object with no known creator has no CreatedBy attribute at all, not an empty one.
    EXPECT_NE(report.find("<Leak Kind=\"Font\" References=\"1\" Count=\"1\">"), std::string::npos);
    // An owner that is in use but not listed is named by Owner and has neither a kind nor a
    // reference count.
    EXPECT_NE(report.find("<Leak Owner=\"libOther.so\" Count=\"1\">objects of libOther.so, not listed</Leak>"),
              std::string::npos);
    // A failure that also leaked keeps its details, the leak after them.
    EXPECT_NE(report.find("<ExceptionMessage>failed</ExceptionMessage>\n"), std::string::npos);
    // The quotes in the creator's text must be escaped, or they would end the attribute early.
    EXPECT_NE(report.find("</LineNumber>\n        <Leaks Count=\"1\">\n          <Leak Kind=\"Range\" "
                          "CreatedBy=\"Range(&quot;A1&quot;)\""),
              std::string::npos)
        << report;
    // With nothing to report inside, the element closes itself.
    EXPECT_NE(report.find("<Test Name=\"TestGivesBackWhatItTakes\" Result=\"Passed\" ElapsedTime=\"T\"/>"),
              std::string::npos);
}

TEST_F(LeakCheckTest, JUnitCountsALeakedTestAsAFailureOfTypeLeak)
{
    const std::string report = WithoutTimes(WriteJUnitReport(*RunAll()));
    // The 5 failures are the one real failure plus the four leaked tests, which the XML report
    // above counts apart as 1 and 4.
    EXPECT_NE(report.find("<testsuites name=\"All Tests\" tests=\"8\" failures=\"5\" errors=\"2\""), std::string::npos)
        << report;
    // Of the seven tests here one passes, one errs and five count as failures. The second error of
    // the total belongs to TLeakingSetUp.
    EXPECT_NE(report.find("<testsuite name=\"TLeakingTests\" tests=\"7\" failures=\"5\" errors=\"1\""),
              std::string::npos);
    // The message attribute gives only the count, and the objects are listed in the element's
    // text.
    EXPECT_NE(report.find("    <testcase name=\"TestKeepsARange\" classname=\"TLeakingTests\" time=\"T\">\n"
                          "      <failure message=\"leaked 1 object\" type=\"Leak\">leaked 1 object:\n"
                          "  Range from Cells(1, 1), 1 reference</failure>\n"
                          "    </testcase>\n"),
              std::string::npos)
        << report;
    // A test that erred and leaked stays a single error, with the leak added to its text as "also
    // leaked", so it is not counted twice.
    EXPECT_NE(report.find("<error message=\"erred\" type=\"std::runtime_error\">std::runtime_error: erred\n"
                          "  also leaked 1 object: Range from Rows(4), 1 reference</error>"),
              std::string::npos)
        << report;
}

} // namespace
