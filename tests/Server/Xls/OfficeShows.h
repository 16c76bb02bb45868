#pragma once
// What LibreOffice shows of a generated file: the peer that recalculates its formulas.

#include "tests/Server/Xlsx/PackageTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace wbs::test {

// What LibreOffice shows in the first sheet of the file, converted to comma-separated text: the
// fields of each line.
inline std::vector<std::vector<std::string>> OfficeShows(const std::string& aFile, const std::string& aName)
{
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("xls-office-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    test::WriteAll(folder / (aName + ".xls"), aFile);
    const test::Outcome outcome = test::RunCommand(
        std::string(test::kOffice) + " --headless --norestore -env:UserInstallation=file://" +
        (folder / "profile").string() + " --convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir " +
        test::Quoted(folder) + " " + test::Quoted(folder / (aName + ".xls")));
    const std::string csv = test::ReadAll(folder / (aName + ".csv"));
    fs::remove_all(folder);
    EXPECT_FALSE(csv.empty()) << outcome.output;
    std::vector<std::vector<std::string>> shown;
    std::istringstream lines(csv);
    for (std::string line; std::getline(lines, line);) {
        shown.emplace_back();
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, ',');)
            shown.back().push_back(field);
    }
    return shown;
}

} // namespace wbs::test
