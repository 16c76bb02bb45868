#pragma once
// The console runner over the process-wide registry (GetTestRegistry()): parses the command
// line (see ConsoleOptions.h), lists or runs the selected tests with a progress line per test
// on the error stream, and writes the chosen report to the output stream or the --output file.
// Returns the exit status: 0 every selected test passed (or --list/--help/--version), 1 any
// failed, erred or (without --allow-leaks) leaked, or the report (the list, the help) could not be written, 2 a usage
// error, 128 + the signal when SIGINT or SIGTERM stopped the run (after the test running then; the report of what ran
// is still written).

#include <iosfwd>
#include <string>
#include <vector>

struct TConsoleRunnerInfo {
    std::string ProgramName;      // for --help
    std::string ApplicationTitle; // names the run in the reports
    std::string VersionText;      // printed by --version, ends with a line feed
    std::string PrefixText;       // the plain report's first line, naming the prefix in use;
                                  // empty for none
};

int RunConsoleTestRunner(const std::vector<std::string>& anArgs, const TConsoleRunnerInfo& anInfo, std::ostream& anOut,
                         std::ostream& anErr);

// argv[0] is skipped; standard output and standard error.
int RunConsoleTestRunner(int argc, char** argv, const TConsoleRunnerInfo& anInfo);
