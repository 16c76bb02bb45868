#include "Source/TestQuillmark/ProgramShell.h"

#include <iostream>

#include "Platform/Ole/Ole.h"
#include "Platform/Rtl/Exception.h"
#include "Platform/TestFramework/ActiveException.h"
#include "Platform/TestFramework/TestRegistry.h"
#include "Source/Diagnostics/Diagnostics.h"
#include "Source/TestCaseExcel/TestCaseExcel.h"
#include "Source/TestQuillmark/VersionInfo.h"

namespace {
// Whether StartProgram's CoInitialize succeeded, so shutdown balances it.
bool gComInitialized = false;

// Call inside a catch block.
void ReportUnhandledException() {
  const TTestFailure described = DescribeActiveException("");
  std::cerr << "An unhandled exception occurred: " << described.ExceptionClassName << ": "
            << described.ExceptionMessage << std::endl;
}

// The log is saved before anything else is finalised; a failure is the process's unhandled
// error: reported, then shutdown goes on.
bool SaveDiagnosticsLog() {
  try {
    FinalizeDiagnostics();
    return true;
  } catch (...) {
    ReportUnhandledException();
    return false;
  }
}
}  // namespace

void StartProgram() {
  gComInitialized = SUCCEEDED(CoInitialize(nullptr));
  InitializeDiagnostics(DiagnosticsActiveFromEnvironment());
  RegisterTestCaseExcel();
}

int FinishProgram(int aRunnerStatus) {
  const bool logSaved = SaveDiagnosticsLog();
  if (gComInitialized) {
    CoUninitialize();
    gComInitialized = false;
  }
  ReleaseTestRegistry();
  return logSaved ? aRunnerStatus : kExitUnhandledError;
}

int RunProgram(const std::function<int()>& aRunner) {
  StartProgram();
  int status = kExitUnhandledError;
  try {
    status = aRunner();
  } catch (...) {
    ReportUnhandledException();
    status = kExitUnhandledError;
  }
  return FinishProgram(status);
}

std::string VersionText() {
  return std::string(ApplicationTitle) + "\n" + FileDescription + "\nFile version " +
         FileVersion + "\nProduct version " + ProductVersion + "\n";
}
