#include "Source/TestQuillmark/ProgramShell.h"

#include <cerrno>
#include <cstdlib>
#include <iostream>
#include <optional>

#ifndef _WIN32
#include <fcntl.h>
#include <unistd.h>

#include "Platform/Ole/ClassRegistry.h"
#endif

#include "Platform/Ole/Ole.h"
#include "Platform/Rtl/Exception.h"
#include "Platform/TestFramework/ActiveException.h"
#include "Platform/TestFramework/TestRegistry.h"
#include "Source/Diagnostics/Diagnostics.h"
#include "Platform/TestFramework/LiveObjectProbe.h"
#include "Source/TestCaseExcel/TestCaseExcel.h"
#include "Source/TestQuillmark/ServerModuleProbe.h"
#include "Source/TestQuillmark/VersionInfo.h"

namespace {
// Whether StartProgram's CoInitialize succeeded, so shutdown balances it.
bool gComInitialized = false;

#ifndef _WIN32
// A standard descriptor the program was started without is held by /dev/null opened for
// reading: writes to it still fail, as to a closed one, but no file the program opens later
// (a workbook, the log) can take its number and receive the report or the progress lines.
void HoldClosedStandardDescriptors()
{
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
        if (fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int held = open("/dev/null", O_RDONLY);
            if (held >= 0 && held != fd) {
                dup2(held, fd);
                close(held);
            }
        }
    }
}
#endif

// Call inside a catch block.
void ReportUnhandledException()
{
    const TTestFailure described = DescribeActiveException("");
    std::cerr << "An unhandled exception occurred: " << described.ExceptionClassName << ": "
              << described.ExceptionMessage << std::endl;
}

// The log is saved before anything else is finalised; a failure is the process's unhandled
// error: reported, then shutdown goes on.
bool SaveDiagnosticsLog()
{
    try {
        FinalizeDiagnostics();
        return true;
    } catch (...) {
        ReportUnhandledException();
        return false;
    }
}
} // namespace

bool StartProgram()
{
#ifndef _WIN32
    HoldClosedStandardDescriptors();
#endif
    gComInitialized = SUCCEEDED(CoInitialize(nullptr));
    InstallLiveObjectProbe(std::make_shared<TServerModuleProbe>());
    const std::optional<bool> active = DiagnosticsActiveFromEnvironment();
    InitializeDiagnostics(active.value_or(false));
    RegisterTestCaseExcel();
    if (!active) {
        std::cerr << "The setting " << DiagnosticsSettingName << "=" << std::getenv(DiagnosticsSettingName)
                  << " is not understood: 1, true, yes or on make the diagnostics log active; 0, false,"
                     " no or off leave it inactive."
                  << std::endl;
    }
    return active.has_value();
}

int FinishProgram(int aRunnerStatus)
{
    const bool logSaved = SaveDiagnosticsLog();
    InstallLiveObjectProbe(nullptr);
    if (gComInitialized) {
        CoUninitialize();
        gComInitialized = false;
    }
    ReleaseTestRegistry();
    return logSaved ? aRunnerStatus : kExitUnhandledError;
}

int RunProgram(const std::function<int()>& aRunner)
{
    if (!StartProgram()) {
        return FinishProgram(kExitUsageError);
    }
    int status = kExitUnhandledError;
    try {
        status = aRunner();
    } catch (...) {
        ReportUnhandledException();
        status = kExitUnhandledError;
    }
    return FinishProgram(status);
}

std::string VersionText()
{
    return std::string(ApplicationTitle) + "\n" + FileDescription + "\nFile version " + FileVersion +
           "\nProduct version " + ProductVersion + "\n" + PrefixText() + "\n";
}

std::string PrefixText()
{
#ifdef _WIN32
    return "Class registry: HKEY_CLASSES_ROOT";
#else
    const char* setting = std::getenv("QUILLMARK_PREFIX");
    const bool set = setting != nullptr && *setting != '\0';
    return "Prefix: " + quillmark::ole::PrefixDirectory().string() + (set ? " (QUILLMARK_PREFIX)" : " (default)");
#endif
}
