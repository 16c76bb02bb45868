// The report of objects a test leaves alive, as a user sees it: the demonstration suite, which
// keeps a Range and a Workbook on purpose, run by the console program in each report format,
// and the five tests of the program, which leave nothing.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/EndToEnd/ProgramSandbox.h"

namespace {
namespace fs = std::filesystem;
using quillmark::test::ReadWholeFile;
using quillmark::test::TChildResult;
using quillmark::test::TProgramSandbox;

// Runs the console program on a suite that keeps objects alive and checks how each leak appears in
// the plain, XML and JUnit reports and in the exit code. The tests build a sandbox, run the
// program with chosen suites and format, and search the captured output or the report file for
// exact fragments with Holds. Further runs check that the ordinary tests report no leaks and that
// the demonstration suite appears only when named.
const fs::path kConsole = QUILLMARK_CONSOLE_PROGRAM;
const fs::path kJUnitCheck = QUILLMARK_JUNIT_CHECK;

TProgramSandbox MakeSandbox()
{
    return TProgramSandbox(QUILLMARK_REGSVR_PROGRAM, QUILLMARK_SERVER_MODULE, TProgramSandbox::TLayout{});
}

// A case-sensitive substring search. Callers put line breaks and indentation into aPart to tie a
// fragment to its place in the report.
bool Holds(const std::string& aText, const std::string& aPart) { return aText.find(aPart) != std::string::npos; }

TEST(LeakReport, TheDemonstrationSuiteShowsEachKeptObjectAndItsCallInThePlainReport)
{
    const TProgramSandbox sandbox = MakeSandbox();
    // The five tests after the demonstration: what it left alive is not theirs.
    const TChildResult run = sandbox.Run(kConsole, {"--suite=TLeakDemo", "--suite=TTestCaseExcel"});
    // Leaks alone make the run fail: the summary below counts no failures and no errors, yet the
    // exit code is 1.
    EXPECT_EQ(run.ExitCode, 1) << run.Out << run.Err;
    // Starting with the end of the time, " s)", ties the leak to the line directly below a test's
    // result line.
    EXPECT_TRUE(Holds(run.Out, " s)\n   leaked 1 object: Range from Cells(1, 1), 1 reference\n")) << run.Out;
    // The leading line break makes the match start at the beginning of a report line.
    EXPECT_TRUE(Holds(run.Out, "\nTLeakDemo.TestKeepsARange: LEAKED ("));
    EXPECT_TRUE(Holds(run.Out, "\nTLeakDemo.TestKeepsAWorkbook: LEAKED ("));
    EXPECT_TRUE(Holds(run.Out, " s)\n   leaked 1 object: Workbook from Add, 1 reference\n"));
    EXPECT_TRUE(Holds(run.Out, "\nTLeakDemo.TestReleasesWhatItTakes: passed ("));
    // These tests run in the same process after the leaking ones. If objects left earlier were
    // charged to them, they would read LEAKED instead of passed.
    for (const char* test :
         {"TestHookUp", "TestFirstExcelSimpleTest", "TestFontFormatting", "TestColumnFormatting", "TestRowFormatting"})
        EXPECT_TRUE(Holds(run.Out, std::string("\nTTestCaseExcel.") + test + ": passed (")) << test;
    // Three demonstration tests and five ordinary ones make 8. Leaks have their own count beside
    // failures and errors.
    EXPECT_TRUE(Holds(run.Out, "Quillmark Test Program: 8 run, 0 failures, 0 errors, 2 leaks ("));
    EXPECT_TRUE(Holds(run.Err, "TLeakDemo.TestKeepsARange ... LEAKED ("));

    // The option changes the exit code from 1 to 0, but the two leaks are still counted in the
    // report.
    const TChildResult allowed = sandbox.Run(kConsole, {"--suite=TLeakDemo", "--allow-leaks"});
    EXPECT_EQ(allowed.ExitCode, 0) << allowed.Out << allowed.Err;
    EXPECT_TRUE(Holds(allowed.Out, "3 run, 0 failures, 0 errors, 2 leaks ("));
}

TEST(LeakReport, TheXmlReportHoldsTheLeakAsAnElementOfTheTest)
{
    const TProgramSandbox sandbox = MakeSandbox();
    const TChildResult run = sandbox.Run(kConsole, {"--suite=TLeakDemo", "--format=xml"});
    EXPECT_EQ(run.ExitCode, 1) << run.Err;
    EXPECT_TRUE(Holds(run.Out, "  <NumberOfLeaks>2</NumberOfLeaks>\n")) << run.Out;
    EXPECT_TRUE(Holds(run.Out, "<Test Name=\"TestKeepsARange\" Result=\"Leaked\""));
    // The fragment spans two lines with their indentation, so it also fixes where the Leak element
    // sits below Leaks.
    EXPECT_TRUE(Holds(run.Out, "        <Leaks Count=\"1\">\n          <Leak Kind=\"Range\" CreatedBy=\"Cells(1, 1)\" "
                               "References=\"1\" Count=\"1\">Range from Cells(1, 1), 1 reference</Leak>\n"))
        << run.Out;
    EXPECT_TRUE(Holds(run.Out, "<Leak Kind=\"Workbook\" CreatedBy=\"Add\" References=\"1\" Count=\"1\">"));
    EXPECT_TRUE(Holds(run.Out, "<Test Name=\"TestReleasesWhatItTakes\" Result=\"Passed\""));
}

TEST(LeakReport, JUnitGivesEachLeakedTestAFailureOfTypeLeakAndStaysWellFormed)
{
    const TProgramSandbox sandbox = MakeSandbox();
    const fs::path file = sandbox.Root() / "junit.xml";
    const TChildResult run =
        sandbox.Run(kConsole, {"--suite=TLeakDemo", "--format=junit", "--output=" + file.string()});
    EXPECT_EQ(run.ExitCode, 1) << run.Err;
    const std::string report = ReadWholeFile(file);
    // The two leaks that the plain summary lists separately, beside 0 failures, count as failures
    // here: 3 tests, 2 failures, 0 errors.
    EXPECT_TRUE(Holds(report, "<testsuites name=\"Quillmark Test Program\" tests=\"3\" failures=\"2\" errors=\"0\""))
        << report;
    EXPECT_TRUE(Holds(report, "<failure message=\"leaked 1 object\" type=\"Leak\">leaked 1 object:\n"
                              "  Range from Cells(1, 1), 1 reference</failure>"))
        << report;
    // The searches above would also succeed in a broken document, so a separate program checks the
    // whole file and must answer OK.
    const TChildResult check = quillmark::test::RunChild(kJUnitCheck, {file.string()});
    EXPECT_EQ(check.ExitCode, 0) << check.Out << check.Err;
    EXPECT_EQ(check.Out, "OK\n");
}

TEST(LeakReport, TheFiveTestsLeaveNothingInAnyReport)
{
    const TProgramSandbox sandbox = MakeSandbox();
    for (const char* format : {"plain", "xml", "junit"}) {
        SCOPED_TRACE(format);
        // Without a suite argument the ordinary tests run. No --output is given, so the JUnit
        // report also arrives on standard output, where the marks are searched.
        const TChildResult run = sandbox.Run(kConsole, {std::string("--format=") + format});
        EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
        // Holds distinguishes case, so each spelling needs its own search. Even a zero count such
        // as "0 leaks" or an empty NumberOfLeaks element would fail: a report without leaks must
        // not mention them.
        for (const char* mark : {"leak", "Leak", "LEAKED"})
            EXPECT_FALSE(Holds(run.Out, mark)) << run.Out;
    }
}

TEST(LeakReport, TheDemonstrationSuiteIsOnlyThereWhenAskedFor)
{
    const TProgramSandbox sandbox = MakeSandbox();
    const TChildResult list = sandbox.Run(kConsole, {"--list"});
    EXPECT_EQ(list.ExitCode, 0);
    EXPECT_FALSE(Holds(list.Out, "TLeakDemo")) << list.Out;
    // Naming the suite makes it appear and also limits the list to it; the comparison is with the
    // whole output, so TTestCaseExcel must be absent.
    const TChildResult asked = sandbox.Run(kConsole, {"--suite=TLeakDemo", "--list"});
    EXPECT_EQ(asked.Out,
              "All Tests\n  TLeakDemo\n    TestKeepsARange\n    TestKeepsAWorkbook\n    TestReleasesWhatItTakes\n");
}

} // namespace
