// What the program does with the files and signals a user gives it: a standard output that
// refuses the report, --output naming a descriptor, SIGTERM during a run, the diagnostics
// setting, and a Diagnostics.txt of every kind.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/EndToEnd/ProgramSandbox.h"
#include "tests/Support/Unprivileged.h"

namespace {
namespace fs = std::filesystem;
using quillmark::test::ReadWholeFile;
using quillmark::test::TChildOptions;
using quillmark::test::TChildResult;
using quillmark::test::TProgramSandbox;

// The build hands over both program paths as macros. The second program registers the same
// TTestCaseExcel tests and adds classes whose tests fail or raise a signal on purpose.
const fs::path kConsole = QUILLMARK_CONSOLE_PROGRAM;
const fs::path kReportedFaults = QUILLMARK_REPORTED_FAULTS_PROGRAM;

// The default layout includes the Donnees folder, so the tests can save their workbook. The
// constructor runs the registration as a child process and throws if that exits with anything but
// 0, which fails the calling test before its own first run.
TProgramSandbox MakeSandbox()
{
    return TProgramSandbox(QUILLMARK_REGSVR_PROGRAM, QUILLMARK_SERVER_MODULE, TProgramSandbox::TLayout{});
}

// ReadWholeFile throws when the golden file cannot be opened, so a missing file fails the test
// instead of comparing as an empty log.
std::string GoldenFirstRun() { return ReadWholeFile(fs::path(QUILLMARK_GOLDEN_FOLDER) / "first-run.Diagnostics.txt"); }

// Writing to /dev/full fails with ENOSPC and writing to a closed descriptor with EBADF; the
// reasons in the table are the system's texts for those two errors. The last check shows that
// losing the report does not cost the user the log.
TEST(ProgramFiles, AReportStandardOutputRefusesExitsOneSayingWhyAndTheLogIsStillSaved)
{
    const struct {
        const char* name;
        bool closed; // else: /dev/full
        const char* reason;
    } cases[] = {{"full device", false, "No space left on device"}, {"closed", true, "Bad file descriptor"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own sandbox, so a log saved by the first case cannot satisfy the
        // check of the second.
        const TProgramSandbox sandbox = MakeSandbox();
        TChildOptions options;
        if (c.closed) {
            options.CloseOutput = true;
        } else {
            options.OutputFile = "/dev/full";
        }
        const TChildResult run = sandbox.Run(kConsole, {}, /*aDiagnosticsActive=*/true, options);
        EXPECT_EQ(run.ExitCode, 1) << run.Err;
        EXPECT_NE(run.Err.find(std::string("The report could not be written to standard output: ") + c.reason),
                  std::string::npos)
            << run.Err;
        EXPECT_EQ(ReadWholeFile(sandbox.DiagnosticsFile()), GoldenFirstRun()) << "the log was lost";
    }
}

TEST(ProgramFiles, OutputNamingStandardOutputOrErrorWritesToThatDescriptor)
{
    const TProgramSandbox sandbox = MakeSandbox();
    const TChildResult toOut = sandbox.Run(kConsole, {"--test=TestHookUp", "--output=/dev/stdout"});
    EXPECT_EQ(toOut.ExitCode, 0) << toOut.Err;
    EXPECT_NE(toOut.Out.find("TTestCaseExcel.TestHookUp: passed"), std::string::npos) << toOut.Out;
    const TChildResult toErr = sandbox.Run(kConsole, {"--test=TestHookUp", "--format=junit", "--output=/dev/stderr"});
    EXPECT_EQ(toErr.ExitCode, 0) << toErr.Err;
    // An empty standard output shows that the report went to the named descriptor alone and was
    // not also written to the default place.
    EXPECT_EQ(toErr.Out, "");
    EXPECT_NE(toErr.Err.find("<testsuites name=\"Quillmark Test Program\""), std::string::npos) << toErr.Err;
}

TEST(ProgramFiles, SigtermDuringARunEndsItAfterTheTestReportsAndSavesTheLog)
{
    // "--signal-during-run" has to come first, because the program's main looks for it only in
    // argv[1] and drops it before the runner parses the rest. The two suites leave out
    // TReportedFaults, whose deliberate faults would spoil the count of failures.
    const TProgramSandbox sandbox = MakeSandbox();
    const TChildResult run =
        sandbox.Run(kReportedFaults, {"--signal-during-run", "--suite=TTestCaseExcel", "--suite=TSignalledRun"}, true);
    // With SIGTERM being 15 this is 143, the status a shell gives for a process ended by that
    // signal.
    EXPECT_EQ(run.ExitCode, 128 + SIGTERM) << run.Out << run.Err;
    // Six is the five tests a plain run reports plus TestSendsSigterm, which is allowed to finish
    // and is counted as passed.
    EXPECT_NE(run.Err.find("Stopped by SIGTERM after 6 tests."), std::string::npos) << run.Err;
    EXPECT_EQ(run.Err.find("TestAfterTheSignal"), std::string::npos) << run.Err;
    // TestAfterTheSignal asserts false, so had it run, this line would show 7 run and 1 failure.
    EXPECT_NE(run.Out.find("Quillmark Test Program: 6 run, 0 failures, 0 errors"), std::string::npos) << run.Out;
    EXPECT_EQ(ReadWholeFile(sandbox.DiagnosticsFile()), GoldenFirstRun());
}

// The values are matched without regard to one fixed spelling: "true" and "ON" both switch the log
// on, "off" and "0" both switch it off, and "maybe" stops the program with exit code 2.
TEST(ProgramFiles, TheDiagnosticsSettingIsASwitchAndAnythingElseIsAUsageError)
{
    const struct {
        const char* value;
        int exitCode;
        bool active;
    } cases[] = {{"true", 0, true}, {"ON", 0, true}, {"off", 0, false}, {"0", 0, false}, {"maybe", 2, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const TProgramSandbox sandbox = MakeSandbox();
        TChildOptions options;
        // The child is started with RunChild because TProgramSandbox::Run overwrites this variable
        // with "1" or removes it. The working directory and the prefix, which Run would have set,
        // are therefore set by hand.
        options.Environment["QUILLMARK_DIAGNOSTICS"] = c.value;
        options.WorkingDirectory = sandbox.WorkingDirectory();
        options.Environment["QUILLMARK_PREFIX"] = sandbox.Prefix().string();
        const TChildResult run = quillmark::test::RunChild(kConsole, {}, options);
        EXPECT_EQ(run.ExitCode, c.exitCode) << run.Err;
        // ReadWholeFile throws for an absent file, so every case needs a Diagnostics.txt to exist,
        // the usage error included; without diagnostics it has to be empty.
        EXPECT_EQ(ReadWholeFile(sandbox.DiagnosticsFile()).empty(), !c.active);
        if (c.exitCode == 2) {
            EXPECT_NE(run.Err.find("QUILLMARK_DIAGNOSTICS=maybe is not understood"), std::string::npos) << run.Err;
            EXPECT_FALSE(fs::exists(sandbox.TestFile())) << "tests ran despite the usage error";
        }
    }
}

// Arrange puts something in the place of Diagnostics.txt before the run and Check looks at it
// afterwards. Both are plain function pointers, so the lambdas cannot capture and get everything
// through the sandbox and the run's result.
struct TLogTargetCase {
    const char* Name;
    void (*Arrange)(const TProgramSandbox&);
    int ExitCode;
    void (*Check)(const TProgramSandbox&, const TChildResult&);
};

TEST(ProgramFiles, EachKindOfDiagnosticsFileKeepsItsKindOrIsWrittenThrough)
{
    const TLogTargetCase cases[] = {
        {"a link to a file elsewhere: the target holds the log",
         [](const TProgramSandbox& s) {
             // The temporary stream closes at the end of the statement, so the old text is on disk
             // before the run. Reading the target by its own name afterwards shows that the log
             // replaced "old" there and did not replace the link.
             std::ofstream(s.Root() / "kept-log.txt") << "old";
             fs::create_symlink(s.Root() / "kept-log.txt", s.DiagnosticsFile());
         },
         0,
         [](const TProgramSandbox& s, const TChildResult&) {
             EXPECT_TRUE(fs::is_symlink(s.DiagnosticsFile()));
             EXPECT_EQ(ReadWholeFile(s.Root() / "kept-log.txt"), GoldenFirstRun());
         }},
        {"a read-only file: refused and kept",
         [](const TProgramSandbox& s) {
             std::ofstream(s.DiagnosticsFile()) << "locked";
             // fs::permissions replaces the whole mode by default, so this leaves 0440 with no
             // write bit for anyone.
             fs::permissions(s.DiagnosticsFile(), fs::perms::owner_read | fs::perms::group_read);
         },
         217,
         [](const TProgramSandbox& s, const TChildResult& run) {
             EXPECT_EQ(ReadWholeFile(s.DiagnosticsFile()), "locked");
             EXPECT_NE(run.Err.find("EFCreateError: Unable to create file \"Diagnostics.txt\": the file is read-only"),
                       std::string::npos)
                 << run.Err;
         }},
        {"a FIFO: refused without waiting for a reader, still a FIFO",
         [](const TProgramSandbox& s) { ASSERT_EQ(mkfifo(s.DiagnosticsFile().c_str(), 0644), 0); }, 217,
         [](const TProgramSandbox& s, const TChildResult& run) {
             // symlink_status examines the entry without opening it. Reading a FIFO here would
             // block, just as a program that simply opened it for writing would hang waiting for a
             // reader.
             EXPECT_EQ(fs::symlink_status(s.DiagnosticsFile()).type(), fs::file_type::fifo);
             EXPECT_NE(run.Err.find("named pipe"), std::string::npos) << run.Err;
         }},
        {"a link to a device: refused, the device stays",
         [](const TProgramSandbox& s) { fs::create_symlink("/dev/null", s.DiagnosticsFile()); }, 217,
         [](const TProgramSandbox&, const TChildResult& run) {
             EXPECT_EQ(fs::status("/dev/null").type(), fs::file_type::character);
             EXPECT_NE(run.Err.find("it is a device, not a file"), std::string::npos) << run.Err;
         }},
    };
    for (const TLogTargetCase& c : cases) {
        SCOPED_TRACE(c.Name);
        const TProgramSandbox sandbox = MakeSandbox();
        c.Arrange(sandbox);
        const TChildResult run = sandbox.Run(kConsole, {}, /*aDiagnosticsActive=*/true);
        EXPECT_EQ(run.ExitCode, c.ExitCode) << run.Err;
        // The report has to be complete even in the cases that exit with 217: refusing the log
        // does not cancel the tests or their summary.
        EXPECT_NE(run.Out.find("5 run, 0 failures, 0 errors"), std::string::npos) << run.Out;
        c.Check(sandbox, run);
    }
}

// Without write permission on the folder no file can be created in it or renamed over the log, so
// the only way to save is to truncate and rewrite the existing file. Root ignores these permission
// bits, which is why the child must run unprivileged.
TEST(ProgramFiles, AWritableLogInAReadOnlyWorkingFolderIsWrittenInPlace)
{
    std::string reason;
    if (!quillmark::test::CanRunUnprivileged(reason)) {
        GTEST_SKIP() << reason;
    }
    const TProgramSandbox sandbox = MakeSandbox();
    // The log is created while the folder is still writable and before the sandbox is handed to
    // the other user.
    std::ofstream(sandbox.DiagnosticsFile()) << "an earlier, longer log that is truncated";
    TChildOptions options;
    if (const auto user = quillmark::test::UnprivilegedUser()) {
        quillmark::test::GiveToUnprivilegedUser(sandbox.Root());
        options.User = user->User;
        options.Group = user->Group;
    }
    fs::permissions(sandbox.WorkingDirectory(),
                    fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    const TChildResult run = sandbox.Run(kConsole, {}, /*aDiagnosticsActive=*/true, options);
    // Removing a file needs write permission on its folder, so the bit is put back before the
    // sandbox is cleaned up.
    fs::permissions(sandbox.WorkingDirectory(), fs::perms::owner_write, fs::perm_options::add);
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(ReadWholeFile(sandbox.DiagnosticsFile()), GoldenFirstRun());
}

TEST(ProgramFiles, WhatTheServerSaidAndWhereAnActivationLookedAreShownBesideTheFixedMessages)
{
    // TLayout{false} leaves out the Donnees folder, so the server has nowhere to save the workbook
    // and explains this in its own words.
    const TProgramSandbox sandbox(QUILLMARK_REGSVR_PROGRAM, QUILLMARK_SERVER_MODULE, TProgramSandbox::TLayout{false});
    const TChildResult plain = sandbox.Run(kConsole, {"--test=TestHookUp"});
    EXPECT_EQ(plain.ExitCode, 1);
    EXPECT_NE(plain.Out.find(
                  "   Exception: [SETUP] External software raised an exception, HResult = \"80020009\", "
                  "Exception SCode = \"800A03EC\"\n"
                  "   server: Cannot save \"c:\\Donnees\\test.xls\": the folder \"c:\\Donnees\" does not exist.\n"),
              std::string::npos)
        << plain.Out;
    // The same server line in XML: its quotes become &quot; and it closes the error element's
    // text.
    const TChildResult junit = sandbox.Run(kConsole, {"--test=TestHookUp", "--format=junit"});
    EXPECT_NE(junit.Out.find("\n  server: Cannot save &quot;c:\\Donnees\\test.xls&quot;: the folder "
                             "&quot;c:\\Donnees&quot; does not exist.</error>"),
              std::string::npos)
        << junit.Out;

    // This test asks for a ProgID that nobody registered. The message has to name the prefix that
    // was searched, which differs for each sandbox.
    const TChildResult unknown = sandbox.Run(kReportedFaults, {"--test=TReportedFaults.TestUnknownServer"});
    EXPECT_NE(unknown.Out.find("   activation: ProgID \"Quillmark.NoSuchServer\" is not registered in the prefix " +
                               sandbox.Prefix().string() + "\n"),
              std::string::npos)
        << unknown.Out;
}

} // namespace
