#include "Platform/Runners/Console/ConsoleTestRunner.h"

#include <iostream>

#include "Platform/Rtl/Exception.h"
#include "Platform/Rtl/SafeFile.h"
#include "Platform/Runners/Console/ConsoleOptions.h"
#include "Platform/Runners/Console/ConsoleProgress.h"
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

std::string WriteReport(const TTestResult& aResult, TReportFormat aFormat,
                        const std::string& aTitle) {
  switch (aFormat) {
    case TReportFormat::Xml: return WriteXmlReport(aResult, aTitle);
    case TReportFormat::JUnit: return WriteJUnitReport(aResult, aTitle);
    case TReportFormat::Plain: break;
  }
  return WritePlainReport(aResult, aTitle);
}

// The report goes to the file whole or not at all; returns false (after saying why) when it
// could not be written.
bool DeliverReport(const std::string& aReport, const TConsoleOptions& anOptions,
                   std::ostream& anOut, std::ostream& anErr) {
  if (!anOptions.OutputFile) {
    anOut << aReport << std::flush;
    return true;
  }
  try {
    WriteFileAtomically(*anOptions.OutputFile, aReport);
    return true;
  } catch (const Exception& e) {
    anErr << "The report could not be written: " << e.Message() << std::endl;
    return false;
  }
}

int RunSelection(const TConsoleOptions& anOptions, const TTestSelection& aSelection,
                 const TConsoleRunnerInfo& anInfo, std::ostream& anOut, std::ostream& anErr) {
  TTestResult result;
  TConsoleProgress progress(anErr, result);
  result.AddListener(progress);
  RunSelectedTests(GetTestRegistry(), aSelection.AsSelector(), result);
  result.RemoveListener(progress);
  const bool delivered =
      DeliverReport(WriteReport(result, anOptions.Format, anInfo.ApplicationTitle), anOptions,
                    anOut, anErr);
  return result.WasSuccessful() && delivered ? kExitPassed : kExitFailed;
}
}  // namespace

int RunConsoleTestRunner(const std::vector<std::string>& anArgs, const TConsoleRunnerInfo& anInfo,
                         std::ostream& anOut, std::ostream& anErr) {
  try {
    const TConsoleOptions options = ParseConsoleOptions(anArgs);
    if (options.Help) {
      anOut << ConsoleUsage(anInfo.ProgramName);
      return kExitPassed;
    }
    if (options.Version) {
      anOut << anInfo.VersionText;
      return kExitPassed;
    }
    const TTestSelection selection(options.Suites, options.Tests);
    selection.CheckEveryNameMatches(GetTestRegistry());
    if (options.List) {
      anOut << ListTestTree(GetTestRegistry(), selection.AsSelector());
      return kExitPassed;
    }
    return RunSelection(options, selection, anInfo, anOut, anErr);
  } catch (const EUsageError& e) {
    anErr << anInfo.ProgramName << ": " << e.Message() << "\nTry '" << anInfo.ProgramName
          << " --help'." << std::endl;
    return kExitUsage;
  }
}

int RunConsoleTestRunner(int argc, char** argv, const TConsoleRunnerInfo& anInfo) {
  std::vector<std::string> args;
  for (int i = 1; i < argc; ++i) {
    args.emplace_back(argv[i]);
  }
  return RunConsoleTestRunner(args, anInfo, std::cout, std::cerr);
}
