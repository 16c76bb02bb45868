/*
 * Takes a console run from its arguments to its exit status. The options are parsed first; help
 * and version answer at once, then the selected names are checked against the registry, and the
 * tests are listed or run. RunSelection attaches its listeners to a local result, runs the tests,
 * detaches the listeners and only then turns the result into a report. Progress and complaints go
 * to the error stream, which leaves the output stream to the requested text.
 */
#include "Platform/Runners/Console/ConsoleTestRunner.h"

#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>

#include "Platform/Rtl/SafeFile.h"
#include "Platform/Runners/Console/ConsoleOptions.h"
#include "Platform/Runners/Console/ConsoleProgress.h"
#include "Platform/Runners/Console/InterruptStop.h"
#include "Platform/Runners/Console/PlainReport.h"
#include "Platform/Runners/Console/TestSelection.h"
#include "Platform/Runners/Console/TestTreeListing.h"
#include "Platform/TestFramework/JUnitReport.h"
#include "Platform/TestFramework/TestRegistry.h"
#include "Platform/TestFramework/TestResult.h"
#include "Platform/TestFramework/XmlReport.h"

namespace {
constexpr int kExitPassed = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

std::string WriteReport(const TTestResult& aResult, TReportFormat aFormat, const TConsoleRunnerInfo& anInfo)
{
    switch (aFormat) {
    case TReportFormat::Xml: return WriteXmlReport(aResult, anInfo.ApplicationTitle);
    case TReportFormat::JUnit: return WriteJUnitReport(aResult, anInfo.ApplicationTitle);
    case TReportFormat::Plain: break;
    }
    // Plain leaves the switch to arrive here, as would a value outside the enumerators. This is
    // the one format that uses PrefixText.
    return WritePlainReport(aResult, anInfo.ApplicationTitle, anInfo.PrefixText);
}

// Writes aText to the output stream; false (after saying why) when the stream refused it, as
// standard output does when it is full, closed or a pipe nobody reads.
bool WriteToStream(const std::string& aText, const char* aWhat, std::ostream& anOut, std::ostream& anErr)
{
    // A stream can fail without setting errno. Clearing it first keeps an older error from being
    // given as the reason; if it is still 0 afterwards, the message names no reason.
    errno = 0;
    // The flush pushes buffered text out now, so a refusal shows in the test below and not after
    // success has been returned.
    anOut << aText << std::flush;
    if (anOut) {
        return true;
    }
    // Saved before anything is written to anErr, since that output may change errno.
    const int error = errno;
    anErr << "The " << aWhat << " could not be written to standard output"
          << (error != 0 ? std::string(": ") + std::strerror(error) : std::string()) << std::endl;
    return false;
}

// The report goes to the file whole or not at all (to a device or pipe as it comes); returns
// false (after saying why) when it could not be written.
bool DeliverReport(const std::string& aReport, const TConsoleOptions& anOptions, std::ostream& anOut,
                   std::ostream& anErr)
{
    if (!anOptions.OutputFile) {
        return WriteToStream(aReport, "report", anOut, anErr);
    }
    quillmark::rtl::TWriteOptions options;
    options.WriteDevicesInPlace = true;
    // An error_code converts to true when it holds an error, so this branch is the failure path.
    if (const std::error_code error = quillmark::rtl::WriteFileSafely(*anOptions.OutputFile, aReport, options)) {
        anErr << "The report could not be written to \"" << *anOptions.OutputFile << "\": " << error.message()
              << std::endl;
        return false;
    }
    return true;
}

int RunSelection(const TConsoleOptions& anOptions, const TTestSelection& aSelection, const TConsoleRunnerInfo& anInfo,
                 std::ostream& anOut, std::ostream& anErr)
{
    TTestResult result;
    result.SetLeaksAllowed(anOptions.AllowLeaks);
    TConsoleProgress progress(anErr, result);
    result.AddListener(progress);
    int stoppedBy = 0;
    {
        // The block limits interruptStop, and the TInterruptSignals it holds, to the run itself.
        // The listener is removed before the block destroys it, so the result is not left with one
        // that is gone.
        TInterruptStop interruptStop(result);
        result.AddListener(interruptStop);
        RunSelectedTests(GetTestRegistry(), aSelection.AsSelector(), result);
        result.RemoveListener(interruptStop);
        // Copied before Forget is called; the message and the exit status below work from this
        // copy.
        stoppedBy = TInterruptSignals::Received();
        TInterruptSignals::Forget();
    }
    result.RemoveListener(progress);
    if (stoppedBy != 0) {
        anErr << "Stopped by " << SignalName(stoppedBy) << " after " << result.RunCount()
              << (result.RunCount() == 1 ? " test." : " tests.") << std::endl;
    }
    // Delivered before the signal is looked at, so an interrupted run gets its report too. The
    // signal then decides the status: SIGINT (2) gives 130 whether or not the report could be
    // written.
    const bool delivered = DeliverReport(WriteReport(result, anOptions.Format, anInfo), anOptions, anOut, anErr);
    if (stoppedBy != 0) {
        return ExitStatusForSignal(stoppedBy);
    }
    return result.WasSuccessful() && delivered ? kExitPassed : kExitFailed;
}
} // namespace

int RunConsoleTestRunner(const std::vector<std::string>& anArgs, const TConsoleRunnerInfo& anInfo, std::ostream& anOut,
                         std::ostream& anErr)
{
    try {
        const TConsoleOptions options = ParseConsoleOptions(anArgs);
        // Help is tested before version and wins when both are given. Both return before any suite
        // or test name is checked.
        if (options.Help) {
            return WriteToStream(ConsoleUsage(anInfo.ProgramName), "help", anOut, anErr) ? kExitPassed : kExitFailed;
        }
        if (options.Version) {
            return WriteToStream(anInfo.VersionText, "version", anOut, anErr) ? kExitPassed : kExitFailed;
        }
        const TTestSelection selection(options.Suites, options.Tests);
        // Checked ahead of both listing and running, so an unknown name ends in the usage status
        // and not in an empty list.
        selection.CheckEveryNameMatches(GetTestRegistry());
        if (options.List) {
            return WriteToStream(ListTestTree(GetTestRegistry(), selection.AsSelector()), "test list", anOut, anErr)
                       ? kExitPassed
                       : kExitFailed;
        }
        return RunSelection(options, selection, anInfo, anOut, anErr);
    } catch (const EUsageError& e) {
        // Only usage errors are turned into a status here; other exceptions pass on to the caller.
        anErr << anInfo.ProgramName << ": " << e.Message() << "\nTry '" << anInfo.ProgramName << " --help'."
              << std::endl;
        return kExitUsage;
    }
}

int RunConsoleTestRunner(int argc, char** argv, const TConsoleRunnerInfo& anInfo)
{
#ifdef SIGPIPE
    // A report piped to a reader that went away is a failed write, reported as one, not the end
    // of the process before the log is saved.
    std::signal(SIGPIPE, SIG_IGN);
#endif
    std::vector<std::string> args;
    // With no arguments after the program name the loop does not run, and the empty list is parsed
    // like any other.
    for (int i = 1; i < argc; ++i) {
        args.emplace_back(argv[i]);
    }
    return RunConsoleTestRunner(args, anInfo, std::cout, std::cerr);
}
