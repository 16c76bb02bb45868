#pragma once
// For the package tests: a workbook holding every feature a round trip keeps, a temporary folder,
// and the peers that check our files (python3-openpyxl, LibreOffice) run as commands.

#include "Server/Workbook/WorkbookData.h"
#include "tests/Support/HostCommand.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#ifndef _WIN32
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace wbs::test {

namespace fs = std::filesystem;

inline constexpr const char* kPython = "/usr/bin/python3";
inline constexpr const char* kOffice = "/usr/bin/soffice";

using Outcome = quillmark::test::CommandOutcome;
using quillmark::test::RunCommand;

inline std::string Quoted(const fs::path& aPath) { return "'" + aPath.string() + "'"; }

inline std::string ReadAll(const fs::path& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline void WriteAll(const fs::path& aPath, std::string_view aBytes)
{
    std::ofstream(aPath, std::ios::binary).write(aBytes.data(), static_cast<std::streamsize>(aBytes.size()));
}

// LibreOffice is the host's: a Windows build under Wine sees its file but cannot start it.
inline bool HasOffice()
{
#ifdef _WIN32
    return false;
#else
    return fs::exists(kOffice);
#endif
}

inline bool HasOpenpyxl()
{
    return fs::exists(kPython) && RunCommand(std::string(kPython) + " -c 'import openpyxl'").status == 0;
}

// A folder of the test's own, and LibreOffice with a profile in it so parallel runs share none.
class PackageFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        mFolder = fs::temp_directory_path() / ("package-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(mFolder);
        fs::create_directories(mFolder);
    }
    void TearDown() override { fs::remove_all(mFolder); }

    const fs::path& Folder() const { return mFolder; }

    Outcome Office(const std::string& anArguments) const
    {
        return RunCommand(std::string(kOffice) + " --headless --norestore -env:UserInstallation=file://" +
                          (mFolder / "profile").string() + " " + anArguments);
    }

    // The file LibreOffice converts aFlatDocument (a .fods text) to, in aFormat ("xlsx", "ods").
    fs::path ConvertedByOffice(std::string_view aFlatDocument, const std::string& aFormat) const
    {
        WriteAll(mFolder / "source.fods", aFlatDocument);
        const Outcome outcome =
            Office("--convert-to " + aFormat + " --outdir " + Quoted(mFolder) + " " + Quoted(mFolder / "source.fods"));
        const fs::path file = mFolder / ("source." + aFormat);
        EXPECT_TRUE(fs::exists(file)) << outcome.output;
        return file;
    }

    // Python with openpyxl running aScript (given as text), its arguments after it.
    Outcome Python(const std::string& aScript, const std::string& anArguments = {}) const
    {
        const fs::path script = mFolder / "script.py";
        WriteAll(script, aScript);
        return RunCommand(std::string(kPython) + " " + Quoted(script) + " " + anArguments);
    }

private:
    fs::path mFolder;
};

// Every feature a round trip keeps, on two sheets, the second one hidden.
inline WorkbookData FeatureWorkbook()
{
    WorkbookData workbook;
    workbook.AddSheet("Data");
    workbook.AddSheet("Hidden");
    workbook.sheets[1].hidden = true;
    workbook.fonts.push_back(Font{"Courier New", 14.0, true, true, 0x0000FF});
    workbook.formats.push_back(CellFormat{1, true, 0x00FF00, "General"});
    workbook.formats.push_back(CellFormat{0, false, 0xFFFFFF, "m/d/yyyy"});
    workbook.formats.push_back(CellFormat{0, false, 0xFFFFFF, "h:mm"});
    workbook.formats.push_back(CellFormat{0, false, 0xFFFFFF, "0.00%"});
    workbook.formats.push_back(CellFormat{0, false, 0xFFFFFF, "#,##0.00 \"EUR\""});
    workbook.SetCell(0, {0, 0}, Cell{10.0, {}, 1});
    workbook.SetCell(0, {0, 1}, Cell{std::string("h\xC3\xA9llo"), {}, 0});
    workbook.SetCell(0, {0, 2}, Cell{45306.0, {}, 2});
    workbook.SetCell(0, {0, 3}, Cell{0.5625, {}, 3});
    workbook.SetCell(0, {0, 4}, Cell{0.125, {}, 4});
    workbook.SetCell(0, {0, 5}, Cell{1234.5, {}, 5});
    workbook.SetCell(0, {1, 0}, Cell{true, {}, 0});
    workbook.SetCell(0, {1, 1}, Cell{CellError::Div0, {}, 0});
    workbook.SetCell(0, {2, 0}, Cell{20.0, "=A1+10", 0});
    workbook.SetCell(0, {2, 1}, Cell{std::string("ab"), "=CONCATENATE(\"a\",\"b\")", 0});
    workbook.SetCell(0, {2, 2}, Cell{30.0, "=SUM(A1:A3)", 0});
    workbook.SetCell(0, {2, 3}, Cell{2.0, "=Hidden!A1*2", 0});
    workbook.SetCell(0, {4, 0}, Cell{std::string("merged"), {}, 0});
    workbook.sheets[0].mergedAreas.push_back(CellArea{4, 0, 5, 2});
    workbook.sheets[0].columnWidths[1] = 20.0;
    workbook.sheets[0].rowHeights[3] = 30.0;
    workbook.sheets[0].rowHeights[9] = 15.0; // libxlsxwriter's own default height
    workbook.sheets[0].hiddenRows = {3, 8};  // one with a height, one without
    workbook.sheets[0].hiddenColumns = {1, 7};
    workbook.sheets[0].comments[{0, 0}] = CellComment{"a note", "Ann Author", true}; // shown all the time
    workbook.SetCell(1, {0, 0}, Cell{1.0, {}, 0});
    workbook.names.push_back(DefinedName{"Rate", "=Data!$A$1", std::nullopt, false});
    workbook.names.push_back(DefinedName{"Local", "=Hidden!$A$1:$A$2", 1, false});
    return workbook;
}

} // namespace wbs::test
