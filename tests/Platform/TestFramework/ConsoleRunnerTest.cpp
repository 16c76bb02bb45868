// The console runner over a registry of the test's own: flags, selection, listing, progress
// lines, reports, the report file and the exit statuses.

#include <gtest/gtest.h>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <streambuf>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Runners/Console/ConsoleTestRunner.h"
#include "Platform/TestFramework/TestFramework.h"
#include "tests/Support/TemporaryDirectory.h"

namespace {
// Runs the console runner in-process over small sample suites and judges each run by its exit
// status, the text in its two streams and which sample bodies ran. TGreenTests, TRedTests and
// TSignalTests record themselves in gRan, so a test can tell a body that ran from one merely
// reported. The fixture fills the registry and clears the recorders before each test, then
// releases the registry after it. Run replaces the captured text on each call but lets gRan grow,
// so a test that runs twice and compares gRan clears it in between. Suites beyond green and red
// are registered by the test that needs them.
std::vector<std::string> gRan;

class TGreenTests : public TTestCase {
public:
    void TestOne() { gRan.push_back("TGreenTests.TestOne"); }
    void TestTwo() { gRan.push_back("TGreenTests.TestTwo"); }
};
// The order of the names is the order in which the listing and the runs below expect the tests.
QUILLMARK_PUBLISHED_TESTS(TGreenTests, TestOne, TestTwo)

class TRedTests : public TTestCase {
public:
    void TestOne()
    {
        gRan.push_back("TRedTests.TestOne");
        // The failed assertion ends the method, so the name is recorded before it. The full run
        // test looks for this message in the report.
        AssertTrue("red is never green", false);
    }
};
QUILLMARK_PUBLISHED_TESTS(TRedTests, TestOne)

class TBrokenTests : public TTestCase {
public:
    // An exception that is no failed assertion counts as an error, not a failure: the closing line
    // expected for it is "0 failures, 1 error".
    void TestOne() { throw Exception("broken"); }
};
QUILLMARK_PUBLISHED_TESTS(TBrokenTests, TestOne)

// Keeps one object alive, as the probe below tells.
class TKeepingTests : public TTestCase {
public:
    // Defined further down because its body uses gKeptObjects, which needs the probe's type first.
    void TestKeeps();
};
QUILLMARK_PUBLISHED_TESTS(TKeepingTests, TestKeeps)

class TKeptObjectProbe final : public ILiveObjectProbe {
public:
    // Returns a copy, so a census taken before a test does not change when the test adds to
    // Census.
    TLiveObjectCensus TakeCensus() override { return Census; }
    TLiveObjectCensus Census;
};
// Shared between the installed probe and the test body that changes its census. SetUp makes a new
// one, so nothing kept carries over to the next test.
std::shared_ptr<TKeptObjectProbe> gKeptObjects;

// The entry stays in the census after the test, which is what makes it a leak. The report is
// expected to show it as "Range from Cells(1, 1), 1 reference".
void TKeepingTests::TestKeeps() { gKeptObjects->Census.Objects.push_back({"module", 1, "Range", "Cells(1, 1)", 1}); }

// Reads the bytes without newline translation. A file that cannot be opened gives an empty string,
// so a missing report shows up as a failed comparison and not as an exception.
std::string ReadFile(const std::filesystem::path& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    std::ostringstream contents;
    contents << in.rdbuf();
    return contents.str();
}

class ConsoleRunnerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        gRan.clear();
        gKeptObjects = std::make_shared<TKeptObjectProbe>();
        // Green before red is also the run order the expectations rely on; suites a test registers
        // later come after both.
        RegisterTest<TGreenTests>();
        RegisterTest<TRedTests>();
    }
    void TearDown() override { ReleaseTestRegistry(); }

    int Run(const std::vector<std::string>& anArgs)
    {
        // Empties both streams so that expectations see only the latest run. gRan is left alone on
        // purpose of the checks that cover several runs at once.
        FOut.str("");
        FErr.str("");
        return RunConsoleTestRunner(anArgs, FInfo, FOut, FErr);
    }

    // The values come back in the output: the name in the usage and "Try" lines, the title in the
    // reports, the version text as it stands with its newline, and the prefix line at the head of
    // the plain report.
    TConsoleRunnerInfo FInfo{"Runner", "Title of the run", "Runner 1.2.3\n", "Prefix: /test/prefix"};
    std::ostringstream FOut;
    std::ostringstream FErr;
};

// One bad command line and a part of the message it must produce; the rest of the error text is
// free to change.
struct TUsageCase {
    std::vector<std::string> Args;
    const char* Message;
};

TEST_F(ConsoleRunnerTest, UsageErrorsExitWithTwoAndRunNothing)
{
    // A value that is empty ("--suite=") and one that is absent ("--suite") have different
    // messages. In the last case TestTwo does exist, but in TGreenTests, so the qualified name
    // must still be refused.
    const TUsageCase cases[] = {
        {{"--bogus"}, "unknown argument '--bogus'"},
        {{"-n", "-n"}, "unknown argument '-n'"}, // only a first "-n" is the window's switch
        {{"--format=pdf"}, "unknown report format 'pdf'"},
        {{"--suite="}, "option --suite needs a value"},
        {{"--format", "xml"}, "option --format needs =VALUE (--format=VALUE)"},
        {{"--output", "report.xml"}, "option --output needs =VALUE (--output=VALUE)"},
        {{"--suite"}, "option --suite needs =VALUE (--suite=VALUE)"},
        {{"--suite=TBlueTests"}, "no suite named 'TBlueTests'"},
        {{"--test=TestThree"}, "no test named 'TestThree'"},
        {{"--list", "--test=TRedTests.TestTwo"}, "no test named 'TRedTests.TestTwo'"},
    };
    for (const TUsageCase& c : cases) {
        // Status 2 keeps a wrong command line apart from status 1, which the tests below expect
        // for failed tests and failed writes.
        EXPECT_EQ(Run(c.Args), 2) << c.Message;
        EXPECT_NE(FErr.str().find(c.Message), std::string::npos) << FErr.str();
        EXPECT_NE(FErr.str().find("Try 'Runner --help'"), std::string::npos);
        EXPECT_EQ(FOut.str(), "");
    }
    // gRan is not cleared inside the loop, so this one check covers all the cases.
    EXPECT_TRUE(gRan.empty());
}

TEST_F(ConsoleRunnerTest, HelpAndVersionPrintAndRunNothing)
{
    EXPECT_EQ(Run({"--help"}), 0);
    // Searching backwards from position 0 can match only at the start, so a result of 0 means
    // "begins with".
    EXPECT_EQ(FOut.str().rfind("Usage: Runner [options]\n", 0), 0u);
    EXPECT_NE(FOut.str().find("--format=plain|xml|junit"), std::string::npos);
    EXPECT_NE(FOut.str().find("  -n, --now "), std::string::npos) << "the window program's switch";
    EXPECT_NE(FOut.str().find("217 when"), std::string::npos) << "every exit status is named";
    EXPECT_EQ(Run({"--version"}), 0);
    EXPECT_EQ(FOut.str(), "Runner 1.2.3\n");
    EXPECT_TRUE(gRan.empty());
}

TEST_F(ConsoleRunnerTest, ListPrintsTheSelectedTree)
{
    EXPECT_EQ(Run({"--list"}), 0);
    // The whole text is compared: two more spaces for each level, suites in registration order.
    EXPECT_EQ(FOut.str(), "All Tests\n  TGreenTests\n    TestOne\n    TestTwo\n  TRedTests\n    TestOne\n");
    EXPECT_EQ(Run({"--list", "--test=TGreenTests.TestTwo"}), 0);
    // A suite with no selected test drops out of the tree altogether, as TRedTests does here.
    EXPECT_EQ(FOut.str(), "All Tests\n  TGreenTests\n    TestTwo\n");
    EXPECT_TRUE(gRan.empty());
}

TEST_F(ConsoleRunnerTest, FullRunReportsProgressAndExitsWithOneOnAFailure)
{
    // All three tests run although one fails, and that single failure turns the status to 1.
    EXPECT_EQ(Run({"--now"}), 1);
    EXPECT_EQ(gRan, (std::vector<std::string>{"TGreenTests.TestOne", "TGreenTests.TestTwo", "TRedTests.TestOne"}));
    const std::string progress = FErr.str();
    // The search stops at the opening bracket because the time after it differs from run to run.
    EXPECT_NE(progress.find("TGreenTests.TestOne ... passed ("), std::string::npos);
    EXPECT_NE(progress.find("TRedTests.TestOne ... FAILED ("), std::string::npos);
    const std::string report = FOut.str();
    EXPECT_NE(report.find("TGreenTests.TestTwo: passed ("), std::string::npos);
    // The text ends at the colon so that moving the assertion to another line does not break the
    // test. The source file's name and the unnamed namespace are part of what is expected.
    EXPECT_NE(report.find("1) Failure: TRedTests.TestOne\n   EAssertionFailedError: red is never "
                          "green\n   at {anonymous}::TRedTests::TestOne (ConsoleRunnerTest.cpp:"),
              std::string::npos);
    EXPECT_NE(report.find("Title of the run: 3 run, 1 failure, 0 errors ("), std::string::npos);
}

TEST_F(ConsoleRunnerTest, TheClosingLineCountsOneErrorInTheSingular)
{
    // Empties the registry the fixture filled, so that the broken test is the only one and the
    // counts are 1, 0 and 1.
    ReleaseTestRegistry();
    RegisterTest<TBrokenTests>();
    // With no arguments the whole registry runs.
    EXPECT_EQ(Run({}), 1);
    EXPECT_NE(FOut.str().find("Title of the run: 1 run, 0 failures, 1 error ("), std::string::npos) << FOut.str();
}

TEST_F(ConsoleRunnerTest, SelectionRunsOnlyWhatIsNamedAndPassingExitsWithZero)
{
    // TRedTests is not selected, so nothing fails and the status is 0.
    EXPECT_EQ(Run({"--suite=TGreenTests"}), 0);
    EXPECT_EQ(gRan, (std::vector<std::string>{"TGreenTests.TestOne", "TGreenTests.TestTwo"}));
    gRan.clear();
    // A bare test name selects it in every suite; "SUITE.NAME" in one.
    EXPECT_EQ(Run({"--test=TestOne"}), 1);
    EXPECT_EQ(gRan, (std::vector<std::string>{"TGreenTests.TestOne", "TRedTests.TestOne"}));
    gRan.clear();
    // The two tests are named in reverse, yet the expected order is the registry's: selection
    // filters the run and does not reorder it.
    EXPECT_EQ(Run({"--test=TGreenTests.TestTwo", "--test=TGreenTests.TestOne"}), 0);
    EXPECT_EQ(gRan, (std::vector<std::string>{"TGreenTests.TestOne", "TGreenTests.TestTwo"}));
}

TEST_F(ConsoleRunnerTest, ReportFormatsGoToTheOutputFileWhole)
{
    const quillmark::test::TTemporaryDirectory temporary("console-runner-report");
    const std::filesystem::path& dir = temporary.Path();
    const std::filesystem::path file = dir / "report.xml";

    // The status still tells of the red test's failure; writing the report to a file does not
    // change it.
    EXPECT_EQ(Run({"--format=junit", "--output=" + file.string()}), 1);
    EXPECT_EQ(FOut.str(), "");
    const std::string junit = ReadFile(file);
    EXPECT_EQ(junit.rfind("<?xml", 0), 0u);
    // The match ends after the error count, before whatever varies between runs.
    EXPECT_NE(junit.find("<testsuites name=\"Title of the run\" tests=\"3\" failures=\"1\" "
                         "errors=\"0\""),
              std::string::npos);

    // Without --output the report goes to the output stream, here with the two green tests only.
    EXPECT_EQ(Run({"--format=xml", "--suite=TGreenTests"}), 0);
    EXPECT_NE(FOut.str().find("<Title>Title of the run</Title>"), std::string::npos);
    EXPECT_NE(FOut.str().find("<NumberOfRunTests>2</NumberOfRunTests>"), std::string::npos);

    // A report that cannot be written is said so, leaves no file, and fails the run.
    const std::filesystem::path missing = dir / "no-such-folder" / "report.xml";
    // Both green tests pass, so the status of 1 can only come from the failed write.
    EXPECT_EQ(Run({"--suite=TGreenTests", "--output=" + missing.string()}), 1);
    EXPECT_NE(
        FErr.str().find("The report could not be written to \"" + missing.string() + "\": No such file or directory"),
        std::string::npos)
        << FErr.str();
    EXPECT_FALSE(std::filesystem::exists(missing));
}
TEST_F(ConsoleRunnerTest, ALeakIsALineUnderItsTestAndFailsTheRunUnlessAllowed)
{
    RegisterTest<TKeepingTests>();
    // The call hands back the probe that was installed before, kept here to be put back at the
    // end.
    const std::shared_ptr<ILiveObjectProbe> previous = InstallLiveObjectProbe(gKeptObjects);
    for (const bool allowed : {false, true}) {
        SCOPED_TRACE(allowed ? "--allow-leaks" : "leaks not allowed");
        // The second pass must start from an empty census; otherwise the object kept in the first
        // would already be alive before the test, and the same id would be entered twice.
        gKeptObjects->Census = {};
        std::vector<std::string> args{"--suite=TKeepingTests", "--suite=TGreenTests"};
        if (allowed) {
            args.push_back("--allow-leaks");
        }
        // The same leak is present in both passes, and only the flag decides whether it fails the
        // run.
        EXPECT_EQ(Run(args), allowed ? 0 : 1);
        const std::string report = FOut.str();
        // The leading newline pins the entry to the start of a line.
        EXPECT_NE(report.find("\nTKeepingTests.TestKeeps: LEAKED ("), std::string::npos) << report;
        EXPECT_NE(report.find(" s)\n   leaked 1 object: Range from Cells(1, 1), 1 reference\n"), std::string::npos);
        // One keeping test and two green ones make 3 run. The leak has its own count and adds
        // nothing to failures or errors, even when it is allowed.
        EXPECT_NE(report.find("Title of the run: 3 run, 0 failures, 0 errors, 1 leak ("), std::string::npos);
        EXPECT_NE(FErr.str().find("TKeepingTests.TestKeeps ... LEAKED ("), std::string::npos) << FErr.str();
    }
    // Expectations in the loop do not return early, so a mismatch there still reaches this line
    // and the probe does not stay installed for later tests.
    InstallLiveObjectProbe(previous);
}

TEST_F(ConsoleRunnerTest, PlainReportStartsWithThePrefixInUse)
{
    EXPECT_EQ(Run({"--suite=TGreenTests"}), 0);
    // The prefix line and a blank line must come before the first result, with nothing ahead of
    // them.
    EXPECT_EQ(FOut.str().rfind("Prefix: /test/prefix\n\nTGreenTests.TestOne: passed (", 0), 0u) << FOut.str();
    EXPECT_EQ(Run({"--suite=TGreenTests", "--format=xml"}), 0);
    EXPECT_EQ(FOut.str().find("Prefix:"), std::string::npos) << "only the plain report has the line";
}

// A stream that refuses every write, as standard output does when full or closed.
class TRefusingBuffer : public std::streambuf {
protected:
    // Returning end-of-file tells the stream that the character was not taken, which puts it in a
    // failed state.
    int_type overflow(int_type) override
    {
        // The reason is set here because the runner's message is expected to end in the system's
        // text for it, "No space left on device".
        errno = ENOSPC;
        return traits_type::eof();
    }
    // Block writes arrive here. A count of 0 is fewer than asked for, so the stream fails just as
    // it does for a single character.
    std::streamsize xsputn(const char*, std::streamsize) override
    {
        errno = ENOSPC;
        return 0;
    }
};

TEST_F(ConsoleRunnerTest, WhatCannotBeWrittenToStandardOutputFailsTheRunWithTheReason)
{
    const struct {
        std::vector<std::string> args;
        const char* what;
    } cases[] = {
        {{"--suite=TGreenTests"}, "report"},
        {{"--list"}, "test list"},
        {{"--help"}, "help"},
        {{"--version"}, "version"},
    };
    for (const auto& c : cases) {
        // Each case needs a new stream: one that has already failed would refuse further output
        // before reaching the buffer, and errno would not be set again.
        TRefusingBuffer refusing;
        std::ostream out(&refusing);
        // Run is bypassed because it always passes FOut, so the error text has to be cleared by
        // hand.
        FErr.str("");
        // With a working stream each of these command lines ends with 0, as the tests above show,
        // so the 1 comes from the refused output.
        EXPECT_EQ(RunConsoleTestRunner(c.args, FInfo, out, FErr), 1) << c.what;
        EXPECT_NE(FErr.str().find(std::string("The ") + c.what +
                                  " could not be written to standard output: No space left on device"),
                  std::string::npos)
            << FErr.str();
    }
}

TEST_F(ConsoleRunnerTest, OutputToADeviceAPipeOrALinkWritesThroughAndNeverReplacesIt)
{
#ifdef _WIN32
    GTEST_SKIP() << "FIFOs, /dev/null and symbolic links as this test makes them are POSIX file kinds";
#else
    const quillmark::test::TTemporaryDirectory temporary("console-runner-output");
    const std::filesystem::path& dir = temporary.Path();
    {
        // The unnamed stream closes at the end of the statement, so the content is on disk before
        // the runner opens the link.
        std::ofstream(dir / "target.txt") << "old";
    }
    // The target is relative and is resolved from the link's own folder, not from the working
    // directory.
    std::filesystem::create_symlink("target.txt", dir / "link.txt");
    {
        std::ofstream(dir / "locked.txt") << "locked";
    }
    std::filesystem::permissions(dir / "locked.txt", std::filesystem::perms::owner_read);
    std::filesystem::create_directory(dir / "folder.txt");
    // Stops the test before the reader thread exists; returning later with an unjoined thread
    // would end the process.
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);

    // The pipe's reader, on its own thread.
    std::string piped;
    // Opening a FIFO blocks until the other end is opened too, so reading and writing on one
    // thread would wait forever.
    std::thread reader([&] {
        std::ifstream in(dir / "fifo", std::ios::binary);
        std::ostringstream all;
        all << in.rdbuf();
        piped = all.str();
    });
    EXPECT_EQ(Run({"--suite=TGreenTests", "--output=" + (dir / "fifo").string()}), 0) << FErr.str();
    // The reader finishes when the runner closes its end; only after the join may piped be read.
    reader.join();
    EXPECT_NE(piped.find("TGreenTests.TestTwo: passed"), std::string::npos) << piped;
    // A runner that wrote a new file and renamed it over the path would leave a regular file here.
    EXPECT_EQ(std::filesystem::status(dir / "fifo").type(), std::filesystem::file_type::fifo);

    EXPECT_EQ(Run({"--suite=TGreenTests", "--output=/dev/null"}), 0) << FErr.str();
    EXPECT_EQ(std::filesystem::status("/dev/null").type(), std::filesystem::file_type::character);

    EXPECT_EQ(Run({"--suite=TGreenTests", "--output=" + (dir / "link.txt").string()}), 0) << FErr.str();
    // Both halves matter: the link is still a link, and the new report is in the file it points
    // to.
    EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.txt"));
    EXPECT_NE(ReadFile(dir / "target.txt").find("TGreenTests.TestOne: passed"), std::string::npos);

    const struct {
        const char* name;
        const char* reason;
    } refused[] = {{"locked.txt", "the file is read-only"}, {"folder.txt", "Is a directory"}};
    for (const auto& r : refused) {
        // The tests pass, so the status comes from the refused output, and each message must give
        // its own reason.
        EXPECT_EQ(Run({"--suite=TGreenTests", "--output=" + (dir / r.name).string()}), 1) << r.name;
        EXPECT_NE(
            FErr.str().find("The report could not be written to \"" + (dir / r.name).string() + "\": " + r.reason),
            std::string::npos)
            << FErr.str();
    }
    // A refused file keeps its old content, so the refusal must come before anything is truncated.
    EXPECT_EQ(ReadFile(dir / "locked.txt"), "locked");
#endif
}

// Tests that send their own process a signal, as a user's Ctrl+C or a kill would during the run.
class TSignalTests : public TTestCase {
public:
    void TestInterrupted()
    {
        gRan.push_back("TSignalTests.TestInterrupted");
        // The call returns once the signal has been handled, so this test finishes and is counted
        // among those run.
        std::raise(gSignal);
    }
    // Its name missing from gRan is the proof that the run stopped between tests.
    void TestNeverRuns() { gRan.push_back("TSignalTests.TestNeverRuns"); }
    // Static because the framework creates the test objects, so the test below has no instance to
    // set it on.
    static inline int gSignal = SIGINT;
};
QUILLMARK_PUBLISHED_TESTS(TSignalTests, TestInterrupted, TestNeverRuns)

TEST_F(ConsoleRunnerTest, SigintOrSigtermEndsTheRunAfterTheCurrentTestAndStillReports)
{
    RegisterTest<TSignalTests>();
    for (const int signal : {SIGINT, SIGTERM}) {
        SCOPED_TRACE(signal);
        gRan.clear();
        TSignalTests::gSignal = signal;
        // The status is 128 plus the signal's number: with SIGINT as 2 it is 130, with SIGTERM as
        // 15 it is 143.
        EXPECT_EQ(Run({"--suite=TSignalTests", "--suite=TGreenTests"}), 128 + signal);
        // TSignalTests is named first but registered last, so the green tests run before the
        // signal and the stop comes after 3 tests.
        EXPECT_EQ(gRan, (std::vector<std::string>{"TGreenTests.TestOne", "TGreenTests.TestTwo",
                                                  "TSignalTests.TestInterrupted"}));
        EXPECT_NE(
            FErr.str().find(std::string("Stopped by ") + (signal == SIGINT ? "SIGINT" : "SIGTERM") + " after 3 tests."),
            std::string::npos)
            << FErr.str();
        EXPECT_NE(FOut.str().find("Title of the run: 3 run, 0 failures, 0 errors"), std::string::npos) << FOut.str();
        // The signal's own handling is back once the run is over.
        EXPECT_EQ(std::signal(signal, SIG_DFL), SIG_DFL);
    }
    gRan.clear();
    // The signal noted in the last run must not carry over, or this run would end early with a
    // status above 128.
    EXPECT_EQ(Run({"--suite=TGreenTests"}), 0) << "a next run is not stopped by the earlier signal";
    EXPECT_EQ(gRan.size(), 2u);
}

class TServerRefusalTests : public TTestCase {
public:
    void TestRefused()
    {
        Exception error(
            "External software raised an exception, HResult = \"80020009\", Exception SCode = \"800A03EC\"");
        // A detail is a label and a text; the plain report is expected to print it as its own
        // line, "server: ...", below the message.
        error.AddDetail("server", "Cannot save \"c:\\Missing\\test.xls\": the folder \"c:\\Missing\" does not exist.");
        throw error;
    }
};
QUILLMARK_PUBLISHED_TESTS(TServerRefusalTests, TestRefused)

TEST_F(ConsoleRunnerTest, PlainReportShowsWhatTheServerSaidUnderTheMessage)
{
    RegisterTest<TServerRefusalTests>();
    EXPECT_EQ(Run({"--suite=TServerRefusalTests"}), 1);
    // The order is fixed: the numbered heading, then the exception's type and message, then the
    // detail, the last two indented by three spaces.
    EXPECT_NE(FOut.str().find(
                  "1) Error: TServerRefusalTests.TestRefused\n"
                  "   Exception: External software raised an exception, HResult = \"80020009\", "
                  "Exception SCode = \"800A03EC\"\n"
                  "   server: Cannot save \"c:\\Missing\\test.xls\": the folder \"c:\\Missing\" does not exist.\n"),
              std::string::npos)
        << FOut.str();
}

} // namespace
