#pragma once
// The console runner's command line:
//   --list                 print the (selected) test tree instead of running
//   --suite=NAME           select the suite NAME (repeatable)
//   --test=NAME            select the test NAME or SUITE.NAME (repeatable)
//   --format=plain|xml|junit   the report written at the end (plain by default)
//   --output=FILE          write the report to FILE instead of standard output
//   --allow-leaks          tests that leave objects alive do not fail the run
//   --help, --version
// A first argument "--now" or "-n" (the window's immediate-run switch) is accepted and means
// nothing more here, since the console always runs at once.

#include <optional>
#include <string>
#include <vector>

#include "Platform/Rtl/Exception.h"

enum class TReportFormat { Plain, Xml, JUnit };

struct TConsoleOptions {
    bool List = false;
    bool Help = false;
    bool Version = false;
    std::vector<std::string> Suites;
    std::vector<std::string> Tests;
    TReportFormat Format = TReportFormat::Plain;
    std::optional<std::string> OutputFile;
    bool AllowLeaks = false;
};

// Raised for a command line the runner does not understand; the message says why.
class EUsageError : public Exception {
public:
    using Exception::Exception;
    const char* ClassName() const noexcept override { return "EUsageError"; }
};

// anArgs without the program name. Raises EUsageError.
TConsoleOptions ParseConsoleOptions(const std::vector<std::string>& anArgs);

// The --help text.
std::string ConsoleUsage(const std::string& aProgramName);
