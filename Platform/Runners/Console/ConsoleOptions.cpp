/*
 * Turns the console runner's arguments into a TConsoleOptions and supplies the help text.
 * ParseConsoleOptions hands the arguments one by one to ParseOne, which tries the plain switches
 * first and then asks ValueOf about each option that carries a value. The first argument that is
 * not understood raises EUsageError, so a caller gets either complete options or none.
 */
#include "Platform/Runners/Console/ConsoleOptions.h"

#include <string_view>

namespace {
// "--name=value" -> value, when anArg starts with "--name="; nullopt otherwise. A bare
// "--name" (its value given as the next argument) is refused with the form to use.
std::optional<std::string> ValueOf(std::string_view anArg, std::string_view aName)
{
    // For "suite", "--suite=Math" gives "Math", while "--suite" and "--suite=" raise an error.
    const std::string option = "--" + std::string(aName);
    if (anArg == option) {
        throw EUsageError("option " + option + " needs =VALUE (" + option + "=VALUE)");
    }
    // The equals sign is part of the comparison, so "--suites=A" is not taken for "--suite". An
    // argument shorter than the prefix just compares unequal.
    const std::string prefix = option + "=";
    if (anArg.substr(0, prefix.size()) != prefix) {
        return std::nullopt;
    }
    std::string value(anArg.substr(prefix.size()));
    if (value.empty()) {
        throw EUsageError("option --" + std::string(aName) + " needs a value");
    }
    return value;
}

// Names are matched exactly, so "XML" is refused like an unknown format.
TReportFormat ParseFormat(const std::string& aValue)
{
    if (aValue == "plain")
        return TReportFormat::Plain;
    if (aValue == "xml")
        return TReportFormat::Xml;
    if (aValue == "junit")
        return TReportFormat::JUnit;
    throw EUsageError("unknown report format '" + aValue + "' (plain, xml or junit)");
}

// Repeated --suite and --test values add up in the order given, while a repeated --format or
// --output replaces the earlier value.
void ParseOne(const std::string& anArg, TConsoleOptions& anOptions)
{
    if (anArg == "--list") {
        anOptions.List = true;
    } else if (anArg == "--help" || anArg == "-h") {
        anOptions.Help = true;
    } else if (anArg == "--version") {
        anOptions.Version = true;
    } else if (anArg == "--allow-leaks") {
        anOptions.AllowLeaks = true;
    } else if (auto suite = ValueOf(anArg, "suite")) {
        anOptions.Suites.push_back(*suite);
    } else if (auto test = ValueOf(anArg, "test")) {
        anOptions.Tests.push_back(*test);
    } else if (auto format = ValueOf(anArg, "format")) {
        anOptions.Format = ParseFormat(*format);
    } else if (auto output = ValueOf(anArg, "output")) {
        anOptions.OutputFile = *output;
    } else {
        throw EUsageError("unknown argument '" + anArg + "'");
    }
}
} // namespace

// Switches are only recorded here. Combinations such as --help with --list are accepted, and the
// caller decides which one counts.
TConsoleOptions ParseConsoleOptions(const std::vector<std::string>& anArgs)
{
    TConsoleOptions options;
    for (std::size_t i = 0; i < anArgs.size(); ++i) {
        // Only the first position is skipped: "--list --now" reaches ParseOne with "--now" and is
        // refused as unknown.
        if (i == 0 && (anArgs[i] == "--now" || anArgs[i] == "-n")) {
            continue;
        }
        ParseOne(anArgs[i], options);
    }
    return options;
}

// The text is written by hand, separately from ParseOne and ParseFormat, so a new option or format
// must be added here as well. Only the program name is inserted.
std::string ConsoleUsage(const std::string& aProgramName)
{
    return "Usage: " + aProgramName +
           " [options]\n"
           "Runs the registered tests (all of them unless some are selected).\n"
           "\n"
           "  --list                   print the test tree (the selected part) and run nothing\n"
           "  --suite=NAME             select the suite NAME; repeatable\n"
           "  --test=NAME              select the test NAME or SUITE.NAME; repeatable\n"
           "  --format=plain|xml|junit report format (default plain)\n"
           "  --output=FILE            write the report to FILE instead of standard output\n"
           "  --allow-leaks            a test that leaves automation objects alive is\n"
           "                           reported as leaked but does not fail the run\n"
           "  --help                   print this help\n"
           "  --version                print the program's version\n"
           "  -n, --now                accepted as the first argument, for the window\n"
           "                           program's sake: there it runs every test as soon as\n"
           "                           the window shows; here the tests always run at once\n"
           "\n"
           "Progress lines go to standard error. Exit status: 0 when every selected test\n"
           "passed, 1 when any failed, erred or leaked (or the report could not be\n"
           "written),\n"
           "2 on a usage error, 217 when the program ended on an unhandled error, such as\n"
           "a log it could not write at exit (the results are still reported).\n";
}
