// The test program with one more test class of the tests' own, registered beside
// TTestCaseExcel: a passing test, a false assertion, and exceptions from the client, so the
// reports can be checked against faults that the real tests do not produce.

#include <csignal>
#include <stdexcept>
#include <string>

#include "Platform/Runners/Console/ConsoleTestRunner.h"
#include "Platform/TestFramework/TestFramework.h"
#include "Source/ExcelUtilities/ExcelUtilities.h"
#include "Source/TestQuillmark/ProgramShell.h"
#include "Source/TestQuillmark/VersionInfo.h"

namespace {
class TReportedFaults : public TTestCase {
public:
    void TestPasses() { AssertTrue("never shown", true); }

    void TestFailingAssertion() { AssertTrue("value read back is <11> & not \"10\"", false); }

    // The class registry knows no such ProgID: the client raises EOleSysError.
    void TestUnknownServer()
    {
        TExcelApplication application(nullptr);
        application.SetServerName("Quillmark.NoSuchServer");
        application.SetActive(true);
    }

    // The server refuses to open a file that is not there: the client raises Exception.
    void TestServerRefusal()
    {
        TExcelApplication application(nullptr);
        application.SetActive(true);
        application.GetWorkbooks()->Open("c:\\Donnees\\no such file.xls");
    }
};
QUILLMARK_PUBLISHED_TESTS(TReportedFaults, TestPasses, TestFailingAssertion, TestUnknownServer, TestServerRefusal)

// Registered by "--signal-during-run": a test that sends the process SIGTERM, as a kill from
// outside would while it runs, and one that must not run after it.
class TSignalledRun : public TTestCase {
public:
    void TestSendsSigterm() { std::raise(SIGTERM); }
    void TestAfterTheSignal() { AssertTrue("ran after the signal", false); }
};
QUILLMARK_PUBLISHED_TESTS(TSignalledRun, TestSendsSigterm, TestAfterTheSignal)
} // namespace

// A first argument "--raise-after-run" (this test program's own) makes an exception escape the
// runner after the run, as an unhandled error of the program would; "--signal-during-run"
// registers TSignalledRun.
int main(int argc, char** argv)
{
    const std::string first = argc > 1 ? argv[1] : "";
    const bool raiseAfterRun = first == "--raise-after-run";
    const bool signalDuringRun = first == "--signal-during-run";
    return RunProgram([argc, argv, raiseAfterRun, signalDuringRun] {
        RegisterTest<TReportedFaults>();
        if (signalDuringRun) {
            RegisterTest<TSignalledRun>();
        }
        const int skipped = raiseAfterRun || signalDuringRun ? 1 : 0;
        argv[skipped] = argv[0];
        const int status = RunConsoleTestRunner(
            argc - skipped, argv + skipped,
            TConsoleRunnerInfo{"ReportedFaultsProgram", ApplicationTitle, VersionText(), PrefixText()});
        if (raiseAfterRun) {
            throw std::runtime_error("escaped the runner");
        }
        return status;
    });
}
