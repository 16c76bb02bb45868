// The program as a user runs it: TestQuillmarkConsole (and a variant with a test class of the
// tests' own) in a fresh prefix and working directory, each test its own.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "tests/EndToEnd/ProgramSandbox.h"

namespace {
using quillmark::test::ReadWholeFile;
using quillmark::test::TChildOptions;
using quillmark::test::TChildResult;
using quillmark::test::TProgramSandbox;

// Runs the console programs as child processes and checks what a user can observe: exit codes,
// both output streams, the saved workbook and the diagnostics log. A test builds a sandbox, calls
// Run with a command line, and compares the captured text literally or through Matches, CrLfLines
// and DispIdOf, which turn reports and log lines into lists. State carries over between runs in
// one sandbox: a first full run saves the test file and a later one finds it and takes another
// path. The order of Run calls inside a test therefore matters, while the tests share only the
// constants below.
const std::filesystem::path kConsole = QUILLMARK_CONSOLE_PROGRAM;
const std::filesystem::path kReportedFaults = QUILLMARK_REPORTED_FAULTS_PROGRAM;
const std::filesystem::path kJUnitCheck = QUILLMARK_JUNIT_CHECK;

// Kept in execution order: it is compared as a whole vector with what Matches collects from top to
// bottom, so a swapped, repeated or absent test fails the comparison.
const std::vector<std::string> kFiveTests{"TestHookUp", "TestFirstExcelSimpleTest", "TestFontFormatting",
                                          "TestColumnFormatting", "TestRowFormatting"};

// Collects the first capture group of each match, left to right, so aPattern needs at least one
// group; without one the entries would be empty strings. With the pattern TTestCaseExcel\.(\w+):
// passed, the text "TTestCaseExcel.TestHookUp: passed" yields {"TestHookUp"}. Text without a match
// gives an empty vector, which differs from any non-empty expectation.
std::vector<std::string> Matches(const std::string& aText, const std::string& aPattern)
{
    std::vector<std::string> found;
    const std::regex pattern(aPattern);
    // The iterator keeps a pointer to the regex and iterators into aText, so both must outlive the
    // loop; that is why pattern is a named object. A default-constructed iterator marks the end.
    for (auto it = std::sregex_iterator(aText.begin(), aText.end(), pattern); it != std::sregex_iterator(); ++it) {
        found.push_back((*it)[1].str());
    }
    return found;
}

// The log's lines; each must end with CR LF.
std::vector<std::string> CrLfLines(const std::string& aText)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // For "a\r\nb\r\n" the first CR LF is at 1, so start moves to 3; the next is at 4, so start
    // becomes 6, the size, and the loop ends with {"a", "b"}. Empty text gives no lines and no
    // failure.
    while (start < aText.size()) {
        const std::size_t end = aText.find("\r\n", start);
        if (end == std::string::npos) {
            // Records the failure and goes on. The ASSERT macros return without a value and cannot
            // be used in a function that returns a vector. The complete lines found so far still
            // reach the caller.
            ADD_FAILURE() << "text after the last CR LF: " << aText.substr(start);
            break;
        }
        lines.push_back(aText.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// Gives the id as text, with its minus sign if there is one. A line without an id gives an empty
// string, which keeps its place in the caller's list and so shows up in the comparison.
std::string DispIdOf(const std::string& aLine)
{
    std::smatch match;
    // The raw string needs its own delimiter because the pattern itself contains a closing
    // parenthesis followed by a quote, which would end a plain raw string early.
    return std::regex_search(aLine, match, std::regex(R"re(DispID="(-?[0-9]+)")re")) ? match[1].str() : "";
}

// Holds no state between tests. Each test asks MakeSandbox for its own sandbox, and one that needs
// several fresh starts calls it again inside its loop.
class EndToEndTest : public ::testing::Test {
protected:
    static TProgramSandbox MakeSandbox(bool aWithDonnees = true)
    {
        // Returned as a temporary, so it is constructed directly in the caller's variable without
        // a copy or move.
        return TProgramSandbox(QUILLMARK_REGSVR_PROGRAM, QUILLMARK_SERVER_MODULE,
                               TProgramSandbox::TLayout{aWithDonnees});
    }
};

TEST_F(EndToEndTest, FullRunPassesTheFiveTestsInOrderAndASecondRunKeepsTheSavedFile)
{
    const TProgramSandbox sandbox = MakeSandbox();
    const TChildResult first = sandbox.Run(kConsole, {});
    // Stops here on failure, with both streams in the message, because the later checks depend on
    // the file this run saves.
    ASSERT_EQ(first.ExitCode, 0) << first.Out << first.Err;
    // Progress lines go to standard error and carry a time with three decimals, such as "passed
    // (0.012 s)". The plain report checked next goes to standard output in a different wording.
    EXPECT_EQ(Matches(first.Err, R"(TTestCaseExcel\.(\w+) \.\.\. passed \([0-9]+\.[0-9]{3} s\))"), kFiveTests);
    EXPECT_EQ(Matches(first.Out, R"(TTestCaseExcel\.(\w+): passed)"), kFiveTests);
    EXPECT_NE(first.Out.find("Quillmark Test Program: 5 run, 0 failures, 0 errors"), std::string::npos);
    ASSERT_TRUE(std::filesystem::is_regular_file(sandbox.TestFile()));
    // Read before the second run, which works in the same sandbox; afterwards the original bytes
    // could no longer be told from rewritten ones.
    const std::string savedByFirstRun = ReadWholeFile(sandbox.TestFile());
    EXPECT_GT(savedByFirstRun.size(), 0u);

    // The second process finds the file: every test takes a new workbook based on it and none
    // saves over it.
    const TChildResult second = sandbox.Run(kConsole, {}, /*aDiagnosticsActive=*/true);
    ASSERT_EQ(second.ExitCode, 0) << second.Out << second.Err;
    EXPECT_EQ(Matches(second.Err, R"(TTestCaseExcel\.(\w+) \.\.\. passed)"), kFiveTests);
    EXPECT_EQ(ReadWholeFile(sandbox.TestFile()), savedByFirstRun);
    const std::string log = ReadWholeFile(sandbox.DiagnosticsFile());
    EXPECT_EQ(log.find("DispID=\"1925\""), std::string::npos) << "SaveAs in the second run";
    // The parentheses around the whole pattern are the capture group Matches reads; only the count
    // matters. An Add without a file name is logged as CallFunctionDisp with the same id 181, so
    // the verb has to be part of the pattern.
    EXPECT_EQ(Matches(log, R"re((InvokeHelper DispID="181"))re").size(), 5u) << "one Add with the file name per test";
}

// The invoke log of the five tests is a contract with the users' own tools: a first run (which
// saves the workbook) and a second run (which finds it) each give exactly the recorded bytes.
TEST_F(EndToEndTest, ActiveLogOfAFirstAndASecondRunIsByteForByteTheRecordedOne)
{
    // Made once, outside the loop: the first pass leaves the workbook that the second must find. A
    // sandbox per pass would turn both into first runs.
    const TProgramSandbox sandbox = MakeSandbox();
    const std::filesystem::path golden = QUILLMARK_GOLDEN_FOLDER;
    for (const char* run : {"first-run", "second-run"}) {
        const TChildResult result = sandbox.Run(kConsole, {}, /*aDiagnosticsActive=*/true);
        ASSERT_EQ(result.ExitCode, 0) << run << ": " << result.Out << result.Err;
        // Compared inside the loop, before the next run writes its own log to the same path. The
        // run's name selects the recording, for example first-run.Diagnostics.txt.
        EXPECT_EQ(ReadWholeFile(sandbox.DiagnosticsFile()),
                  ReadWholeFile(golden / (std::string(run) + ".Diagnostics.txt")))
            << run;
    }
}

TEST_F(EndToEndTest, ActiveLogHoldsExactlyTheInvokeLinesOfTheRunInOrder)
{
    // A fresh sandbox has no saved workbook yet, so the first test takes the creating path, with
    // SaveAs, that the lists below expect.
    const TProgramSandbox sandbox = MakeSandbox();
    const TChildResult run = sandbox.Run(kConsole, {}, /*aDiagnosticsActive=*/true);
    ASSERT_EQ(run.ExitCode, 0) << run.Out << run.Err;
    const std::vector<std::string> lines = CrLfLines(ReadWholeFile(sandbox.DiagnosticsFile()));

    // One of seven call names, then the id, then a result in upper-case hex. The name must be
    // followed directly by a space and DispID, so GetProperty does not accept a GetPropertyIndex
    // line; that name includes its comma.
    const std::regex shape(
        R"re(^(InvokeHelper|PutProperty-Variant|CallProcedure|Function GetProperty|GetProperty|GetPropertyIndex,|CallFunctionDisp) DispID="-?[0-9]+", .*HResult =-?[0-9A-F]+.*$)re");
    for (const std::string& line : lines) {
        EXPECT_TRUE(std::regex_match(line, shape)) << line;
        // CrLfLines splits only at CR LF, so a lone LF would stay inside a line and is looked for
        // here.
        EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    }
    // The first test, on the path that creates the file: Visible, Workbooks, Add, SaveAs,
    // Sheets, Sheet("Sheet1"), then TearDown's Quit.
    const std::vector<std::string> firstTest{
        R"re(PutProperty-Variant DispID="558", HResult =0, anArg = .*)re",
        R"re(GetProperty DispID="572", HResult =0)re",
        R"re(CallFunctionDisp DispID="181", HResult =0)re",
        R"re(InvokeHelper DispID="1925", HResult =000000000000, aValue = .*)re",
        R"re(GetProperty DispID="485", HResult =0)re",
        R"re(GetPropertyIndex, DispID="170", Index = Sheet1, HResult =0000000000000000)re",
        R"re(CallProcedure DispID="302", HResult =0)re",
    };
    // Must be an ASSERT: the loop below indexes lines by the size of firstTest and would read past
    // the end of a shorter log.
    ASSERT_GT(lines.size(), firstTest.size());
    for (std::size_t i = 0; i < firstTest.size(); ++i) {
        EXPECT_TRUE(std::regex_match(lines[i], std::regex(firstTest[i]))) << i << ": " << lines[i];
    }
    // Every call of the run, in order, as the tests make them: the first SetUp creates and saves
    // the file, the four after it open it (Add with the file name).
    const std::vector<std::string> setUpWithFile{"558", "572", "181", "485", "170"};
    // The creating test makes seven calls. The other tests make the same calls without 1925, the
    // SaveAs, because the file already exists.
    std::vector<std::string> expected{"558", "572", "181", "1925", "485", "170", "302"};
    // One entry for each test after TestHookUp, in the order of kFiveTests, holding only the calls
    // of the test method itself. SetUp and Quit are added around it below.
    const std::vector<std::vector<std::string>> methods{
        // Cells, Value :=, Value; Cells, Formula :=, Value; Interior, Color :=; Interior, Color;
        // Cells, Value :=; Save
        {"238", "6", "6", "238", "261", "6", "129", "99", "129", "99", "238", "6", "283"},
        // Per cell: Cells, Value :=, then Font, Bold/Size/Color :=, Font, read back
        {"238", "6", "146", "96", "146", "96", "238", "6", "146", "104", "146", "104", "238", "6", "146", "99", "146",
         "99"},
        {"238", "242", "242"}, // Cells, ColumnWidth :=, ColumnWidth
        {"238", "272", "272"}, // Cells, RowHeight :=, RowHeight
    };
    // Each test contributes its 5 SetUp calls, its own calls and one Quit: 19, 24, 9 and 9. With
    // the 7 of the first test, the log must hold 68 lines.
    for (const std::vector<std::string>& method : methods) {
        expected.insert(expected.end(), setUpWithFile.begin(), setUpWithFile.end());
        expected.insert(expected.end(), method.begin(), method.end());
        expected.push_back("302");
    }
    std::vector<std::string> dispIds;
    for (const std::string& line : lines) {
        dispIds.push_back(DispIdOf(line));
    }
    // Comparing whole vectors also catches an extra, missing or swapped call, which the line
    // shapes above cannot show.
    EXPECT_EQ(dispIds, expected);
}

TEST_F(EndToEndTest, InactiveLogWritesAZeroLengthFileReplacingAnEarlierOne)
{
    // Runs that execute no tests, such as --list and --version, must replace the log as well.
    const std::vector<std::vector<std::string>> commandLines{{}, {"--list"}, {"--version"}};
    for (const std::vector<std::string>& args : commandLines) {
        const TProgramSandbox sandbox = MakeSandbox();
        // The temporary stream is destroyed at the end of the statement, so the text is on disk
        // before the child starts. Because it is not empty, a size of 0 afterwards proves that the
        // program replaced the file.
        std::ofstream(sandbox.DiagnosticsFile()) << "left by an earlier run\r\n";
        const TChildResult run = sandbox.Run(kConsole, args);
        EXPECT_EQ(run.ExitCode, 0) << run.Err;
        // file_size throws when the file does not exist, so a deleted log fails the test too.
        EXPECT_EQ(std::filesystem::file_size(sandbox.DiagnosticsFile()), 0u)
            << (args.empty() ? "full run" : args.front());
    }
}

TEST_F(EndToEndTest, MissingDonneesFolderMakesEverySetUpFailAndQuitItsServer)
{
    const TProgramSandbox sandbox = MakeSandbox(/*aWithDonnees=*/false);
    // The XML report supplies the exception messages and the active log the calls made, so one run
    // serves both groups of checks.
    const TChildResult run = sandbox.Run(kConsole, {"--format=xml"}, /*aDiagnosticsActive=*/true);
    EXPECT_EQ(run.ExitCode, 1) << run.Err;
    EXPECT_EQ(Matches(run.Err, R"(TTestCaseExcel\.(\w+) \.\.\. ERROR)"), kFiveTests);
    const std::vector<std::string> messages = Matches(run.Out, R"(<ExceptionMessage>([^<]*)</ExceptionMessage>)");
    ASSERT_EQ(messages.size(), 5u) << run.Out;
    for (const std::string& message : messages) {
        // rfind with position 0 can match only at the very start, so the result is 0 exactly when
        // the message begins with the prefix.
        EXPECT_EQ(message.rfind("[SETUP] ", 0), 0u) << message;
        EXPECT_EQ(message, messages.front());
    }
    EXPECT_FALSE(std::filesystem::exists(sandbox.Donnees())) << "the program created the folder";

    // Per test: the calls of SetUp up to the failed SaveAs, then the Quit that SetUp itself sends
    // before giving up; no test method touched a cell.
    const std::vector<std::string> lines = CrLfLines(ReadWholeFile(sandbox.DiagnosticsFile()));
    std::vector<std::string> dispIds;
    for (const std::string& line : lines) {
        dispIds.push_back(DispIdOf(line));
    }
    std::vector<std::string> expected;
    for (int test = 0; test < 5; ++test) {
        // Neither 485 nor 170 appears: SetUp stops at the refused SaveAs, the fourth call, and
        // only the Quit follows.
        expected.insert(expected.end(), {"558", "572", "181", "1925", "302"});
    }
    EXPECT_EQ(dispIds, expected);
    // SaveAs is the fourth of five calls per test, so its lines are at 3, 8, 13, 18 and 23. A
    // successful one logs twelve zeros, which must not appear here.
    for (std::size_t i = 3; i < lines.size(); i += 5) {
        EXPECT_EQ(lines[i].find("HResult =000000000000"), std::string::npos) << lines[i];
    }
}

// One way to keep the program from writing its log. Name goes into the trace, so a failed check
// tells which case it belongs to.
struct TUnwritableLogCase {
    const char* Name;
    bool ReadOnlyDirectory; // else: a folder named Diagnostics.txt stands in the way
};

TEST_F(EndToEndTest, UnwritableLogStillReportsTheRunAndExitsWith217)
{
    const TUnwritableLogCase cases[] = {{"folder named Diagnostics.txt", false}, {"read-only working directory", true}};
    for (const TUnwritableLogCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TProgramSandbox sandbox = MakeSandbox();
        TChildOptions options;
        if (c.ReadOnlyDirectory) {
            // Root writes into read-only folders: run the program as an unprivileged user then.
            if (geteuid() == 0) {
                constexpr uid_t kNobody = 65534;
                // User and group are set together: ExecChild drops the supplementary groups only
                // when Group is given, and does so before it gives up the user id.
                options.User = kNobody;
                options.Group = kNobody;
                // The other user needs access to whatever this process put into the sandbox, so
                // the whole tree is opened first.
                for (const auto& entry : std::filesystem::recursive_directory_iterator(sandbox.Root())) {
                    std::filesystem::permissions(entry.path(), std::filesystem::perms::all);
                }
                // The recursive iterator yields only what lies below its starting folder, so the
                // root itself is opened separately.
                std::filesystem::permissions(sandbox.Root(), std::filesystem::perms::all);
            }
            // Has to come after the tree was opened, which would give the write permission back.
            // The default mode replaces all bits, leaving read and enter only, so no new file can
            // be created in the folder.
            std::filesystem::permissions(sandbox.WorkingDirectory(),
                                         std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec |
                                             std::filesystem::perms::group_read | std::filesystem::perms::group_exec |
                                             std::filesystem::perms::others_read | std::filesystem::perms::others_exec);
        } else {
            // A folder cannot be opened for writing as a file, not even by root, so this case
            // needs no change of user.
            std::filesystem::create_directory(sandbox.DiagnosticsFile());
        }
        const TChildResult run = sandbox.Run(kConsole, {}, false, options);
        // All five tests pass, yet the exit code is 217 instead of 0: the failure to save the log
        // decides it, after the report has been written.
        EXPECT_EQ(run.ExitCode, 217) << run.Out << run.Err;
        EXPECT_NE(run.Out.find("5 run, 0 failures, 0 errors"), std::string::npos) << run.Out;
        EXPECT_EQ(Matches(run.Err, R"(TTestCaseExcel\.(\w+) \.\.\. passed)"), kFiveTests);
        EXPECT_NE(run.Err.find("EFCreateError"), std::string::npos) << run.Err;
        EXPECT_NE(run.Err.find("Diagnostics.txt"), std::string::npos) << run.Err;
    }
}

TEST_F(EndToEndTest, ErrorEscapingTheRunnerIsReportedAndShutdownStillRuns)
{
    const TProgramSandbox sandbox = MakeSandbox();
    // Selects a single passing test, so the report is complete and without faults before the
    // exception leaves the runner.
    const TChildResult run = sandbox.Run(kReportedFaults, {"--raise-after-run", "--test=TReportedFaults.TestPasses"});
    EXPECT_EQ(run.ExitCode, 217);
    EXPECT_NE(run.Out.find("1 run, 0 failures, 0 errors"), std::string::npos) << run.Out;
    EXPECT_NE(run.Err.find("An unhandled exception occurred: std::runtime_error: escaped the "
                           "runner"),
              std::string::npos)
        << run.Err;
    // An ASSERT, because file_size on the next line throws for a missing file. The expected size
    // is 0 since this run does not activate the log.
    ASSERT_TRUE(std::filesystem::exists(sandbox.DiagnosticsFile())) << "the log was not saved";
    EXPECT_EQ(std::filesystem::file_size(sandbox.DiagnosticsFile()), 0u);
}

TEST_F(EndToEndTest, FailuresAndClientErrorsAreReportedInEveryFormat)
{
    const TProgramSandbox sandbox = MakeSandbox();
    const std::vector<std::string> suite{"--suite=TReportedFaults"};

    const TChildResult plain = sandbox.Run(kReportedFaults, suite);
    EXPECT_EQ(plain.ExitCode, 1) << plain.Err;
    // The message deliberately contains <, >, & and quotes. Plain text shows them as they are,
    // while the two XML formats below must turn <11> into &lt;11&gt; and "10" into &quot;10&quot;.
    EXPECT_NE(plain.Out.find("Failure: TReportedFaults.TestFailingAssertion\n   "
                             "EAssertionFailedError: value read back is <11> & not \"10\"\n"),
              std::string::npos)
        << plain.Out;
    EXPECT_NE(plain.Out.find("Error: TReportedFaults.TestUnknownServer\n   EOleSysError: "), std::string::npos)
        << plain.Out;
    EXPECT_NE(plain.Out.find("Error: TReportedFaults.TestServerRefusal\n   Exception: "), std::string::npos)
        << plain.Out;
    // Four tests with one failure and two errors leave one that passes. The singular "1 failure"
    // is part of the expected wording.
    EXPECT_NE(plain.Out.find("4 run, 1 failure, 2 errors"), std::string::npos);

    const TChildResult xml = sandbox.Run(kReportedFaults, {suite[0], "--format=xml"});
    EXPECT_EQ(xml.ExitCode, 1);
    EXPECT_NE(xml.Out.find("<Test Name=\"TestFailingAssertion\" Result=\"Failed\""), std::string::npos);
    EXPECT_NE(xml.Out.find("<ExceptionMessage>value read back is &lt;11&gt; &amp; not "
                           "&quot;10&quot;</ExceptionMessage>"),
              std::string::npos)
        << xml.Out;
    EXPECT_NE(xml.Out.find("<ExceptionClass>EOleSysError</ExceptionClass>"), std::string::npos);

    const std::filesystem::path junitFile = sandbox.Root() / "junit.xml";
    // No suite is selected here, so the report covers 9 tests: the 4 of TReportedFaults and 5
    // more, with the same failure and errors as before. With --output the report goes to the file
    // and standard output stays empty.
    const TChildResult junit = sandbox.Run(kReportedFaults, {"--format=junit", "--output=" + junitFile.string()});
    EXPECT_EQ(junit.ExitCode, 1);
    EXPECT_EQ(junit.Out, "");
    const std::string report = ReadWholeFile(junitFile);
    EXPECT_NE(report.find("<testsuites name=\"Quillmark Test Program\" tests=\"9\" failures=\"1\" "
                          "errors=\"2\""),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("<failure message=\"value read back is &lt;11&gt; &amp; not "
                          "&quot;10&quot;\" type=\"EAssertionFailedError\">"),
              std::string::npos);
    EXPECT_NE(report.find("type=\"EOleSysError\">"), std::string::npos);
    EXPECT_NE(report.find("type=\"Exception\">"), std::string::npos);
    // Started directly with default options, so the checker inherits this process's environment
    // and working directory, not the sandbox's.
    const TChildResult check = quillmark::test::RunChild(kJUnitCheck, {junitFile.string()});
    EXPECT_EQ(check.ExitCode, 0) << check.Out << check.Err;
    EXPECT_EQ(check.Out, "OK\n");
}

TEST_F(EndToEndTest, CommandLineListsVersionsAndRefusesUnknownFlags)
{
    const TProgramSandbox sandbox = MakeSandbox();
    const TChildResult list = sandbox.Run(kConsole, {"--list"});
    EXPECT_EQ(list.ExitCode, 0);
    EXPECT_EQ(list.Out, "All Tests\n  TTestCaseExcel\n    TestHookUp\n    TestFirstExcelSimpleTest\n"
                        "    TestFontFormatting\n    TestColumnFormatting\n    TestRowFormatting\n");
    const TChildResult version = sandbox.Run(kConsole, {"--version"});
    EXPECT_EQ(version.ExitCode, 0);
    // The prefix differs per sandbox, so the expected text is put together at run time. The
    // version numbers are literal and must change along with the program's.
    EXPECT_EQ(version.Out, "Quillmark Test Program\nTest Program for Quillmark\nFile version 0.1.0.106\n"
                           "Product version 0.1.0.1\nPrefix: " +
                               sandbox.Prefix().string() + " (QUILLMARK_PREFIX)\n");
    const TChildResult bad = sandbox.Run(kConsole, {"--format=html"});
    // A usage error exits with 2, distinct from 1 for failed tests and 217 for an unhandled
    // exception.
    EXPECT_EQ(bad.ExitCode, 2);
    EXPECT_NE(bad.Err.find("unknown report format 'html'"), std::string::npos);
    // Must come before the next run: TestHookUp saves this file in its SetUp, so its absence shows
    // no test ran only while nothing else has been started that creates it.
    EXPECT_FALSE(std::filesystem::exists(sandbox.TestFile())) << "a usage error ran tests";
    const TChildResult one = sandbox.Run(kConsole, {"--test=TTestCaseExcel.TestHookUp"});
    EXPECT_EQ(one.ExitCode, 0) << one.Err;
    EXPECT_EQ(Matches(one.Err, R"(TTestCaseExcel\.(\w+) \.\.\. passed)"), std::vector<std::string>{"TestHookUp"});
}
} // namespace
