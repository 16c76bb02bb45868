// The sheet cells the .xlsx writer writes itself (SheetPart, SharedStrings): a table of
// values that are easy to get wrong in XML (markup, spaces, control characters, doubles that
// need 17 digits, typed formula results, error constants), one named row each, read back by our
// reader, by python3-openpyxl and by LibreOffice; and the rows and merged areas the sheet data
// must agree with.

#include "Server/Xlsx/PackageReader.h"
#include "Server/Xlsx/XlsxWriter.h"
#include "tests/Server/Xlsx/PackageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <optional>

namespace wbs::test {
namespace {

namespace fs = std::filesystem;
using XlsxCells = test::PackageFolderTest;

struct CellCase {
    std::string name;
    Cell cell;               // put in column B of the case's row; column A holds the name
    std::string openpyxl;    // Python's repr of the value openpyxl reads
    std::string libreOffice; // Python's repr of the field of LibreOffice's csv; empty: not compared
    const char* ourGap = nullptr; // why our reader does not read the value back yet; nullptr: it does
    std::optional<std::string> ourText{}; // the text our reader gives back when not the one written
};

// A text at the application's limit of 32,767 characters per cell, with markup in it.
std::string LongText()
{
    std::string text(32767, 'w');
    text.replace(1000, 7, "<&>\"a\"");
    return text;
}

std::string Repr(const std::string& aPlainText) { return "'" + aPlainText + "'"; }

const std::vector<CellCase>& CellCases()
{
    static const std::vector<CellCase> cases{
        {"markup", Cell{std::string("a<b>&\"c\"'"), {}, 0}, R"('a<b>&"c"\'')", R"('a<b>&"c"\'')"},
        {"spaces kept", Cell{std::string("  two  "), {}, 0}, "'  two  '", "'  two  '"},
        {"leading space", Cell{std::string(" lead"), {}, 0}, "' lead'", "' lead'"},
        {"tab", Cell{std::string("a\tb\t"), {}, 0}, "'a\\tb\\t'", "'a\\tb\\t'"},
        {"line feed", Cell{std::string("one\ntwo"), {}, 0}, "'one\\ntwo'", "'one\\ntwo'"},
        // LibreOffice makes every CR a line feed, whichever form it is written in.
        {"carriage return", Cell{std::string("a\r\nb\r"), {}, 0}, "'a\\r\\nb\\r'", "'a\\nb\\n'",
         "liborcus 0.17 drops a CR written as a character reference"},
        // openpyxl decodes none of the application's _xHHHH_ forms, but drops every "x005F_"
        // (so a text "_x005F_", written _x005F_x005F_, reads as "_" there).
        {"control character", Cell{std::string("a\x01" "b\x1F"), {}, 0}, "'a_x0001_b_x001F_'", "'a\\x01b\\x1f'"},
        {"text like an escape", Cell{std::string("_x0041_ and _x00e9_ _x005F_"), {}, 0}, "'_x0041_ and _x00e9_ _'",
         "'_x0041_ and _x00e9_ _x005F_'"},
        // Characters XML cannot hold at all, in the _xHHHH_ form; a lone surrogate (a text
        // converted without checks) reads back as U+FFFD.
        {"noncharacters", Cell{std::string("a\xEF\xBF\xBE" "b\xEF\xBF\xBF"), {}, 0}, "'a_xFFFE_b_xFFFF_'", ""},
        {"lone surrogate", Cell{std::string("a\xED\xA0\x80" "b"), {}, 0}, "'a_xD800_b'", "", nullptr,
         std::string("a\xEF\xBF\xBD" "b")},
        {"non-ASCII", Cell{std::string("h\xC3\xA9\xE2\x82\xAC"), {}, 0}, "'h\xC3\xA9\xE2\x82\xAC'",
         "'h\xC3\xA9\xE2\x82\xAC'"},
        {"outside the BMP", Cell{std::string("\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E"), {}, 0},
         "'\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E'", "'\xF0\x9F\x98\x80 \xF0\x9D\x84\x9E'"},
        {"long text", Cell{LongText(), {}, 0}, Repr(LongText()), Repr(LongText())},
        {"seventeen digits", Cell{0.1 + 0.2, {}, 0}, "0.30000000000000004", "'0.3'"},
        {"tiny", Cell{1e-300, {}, 0}, "1e-300", "'1E-300'"},
        {"huge", Cell{1.5e300, {}, 0}, "1.5e+300", "'1.5E+300'"},
        {"negative", Cell{-1234.5, {}, 0}, "-1234.5", "'-1234.5'"},
        {"integer", Cell{20.0, {}, 0}, "20", "'20'"},
        {"true", Cell{true, {}, 0}, "True", "'TRUE'"},
        {"false", Cell{false, {}, 0}, "False", "'FALSE'"},
        {"error constant", Cell{CellError::NA, {}, 0}, "'#N/A'", "'#N/A'"},
        {"another error constant", Cell{CellError::Ref, {}, 0}, "'#REF!'", "'#REF!'"},
        {"number result", Cell{0.1 + 0.2, "=0.1+0.2", 0}, "'=0.1+0.2'", "'0.3'"},
        // LibreOffice trims the spaces around a formula's cached text.
        {"text result", Cell{std::string(" a<b "), "=\" a\"&\"<b \"", 0}, R"('=" a"&"<b "')", "'a<b'"},
        {"formula with a text like an escape", Cell{std::string("_x0041_"), "=\"_x0041_\"", 0}, R"('="_x0041_"')",
         "'_x0041_'"},
        {"Boolean result", Cell{false, "=1>2", 0}, "'=1>2'", "'FALSE'",
         "liborcus 0.17 reports no Boolean result of a formula"},
        {"error result", Cell{CellError::Div0, "=1/0", 0}, "'=1/0'", "'#DIV/0!'"},
    };
    return cases;
}

WorkbookData CasesWorkbook()
{
    WorkbookData workbook;
    workbook.AddSheet("Cells");
    workbook.formats.push_back(CellFormat{0, true, 0x00FFFF, "General"});
    for (std::uint32_t row = 0; row < CellCases().size(); ++row) {
        workbook.SetCell(0, {row, 0}, Cell{std::string(CellCases()[row].name), {}, 0});
        workbook.SetCell(0, {row, 1}, CellCases()[row].cell);
    }
    const auto after = static_cast<std::uint32_t>(CellCases().size());
    workbook.SetCell(0, {after, 2}, Cell{{}, {}, 1}); // a blank with a fill
    SheetData& sheet = workbook.sheets[0];
    sheet.rowHeights[1] = 15.0;          // a height of its own on a row with cells
    sheet.hiddenRows = {2, after + 3};   // hidden, with cells and without
    sheet.rowHeights[after + 2] = 33.25; // below every cell
    sheet.mergedAreas.push_back(CellArea{after + 5, 0, after + 6, 1});
    return workbook;
}

TEST_F(XlsxCells, OurReaderReadsEveryCellBackAsItWasWritten)
{
    const WorkbookData written = CasesWorkbook();
    const WorkbookData read = xlsx::ReadXlsx(xlsx::WriteXlsx(written));
    for (std::uint32_t row = 0; row < CellCases().size(); ++row) {
        const CellCase& expected = CellCases()[row];
        const Cell cell = read.CellAt(0, {row, 1});
        EXPECT_EQ(cell.formula, expected.cell.formula) << expected.name;
        if (expected.ourGap)
            continue;
        EXPECT_EQ(cell.value, expected.ourText ? CellValue(*expected.ourText) : expected.cell.value) << expected.name;
        const double* number = std::get_if<double>(&expected.cell.value);
        const double* readNumber = std::get_if<double>(&cell.value);
        if (number && readNumber) {
            EXPECT_EQ(std::bit_cast<std::uint64_t>(*readNumber), std::bit_cast<std::uint64_t>(*number))
                << expected.name << ": the double itself";
        }
    }
    const auto after = static_cast<std::uint32_t>(CellCases().size());
    EXPECT_EQ(read.formats.at(read.CellAt(0, {after, 2}).format).interiorColor, 0x00FFFFu) << "a blank's format";
    EXPECT_EQ(read.sheets[0].rowHeights, written.sheets[0].rowHeights);
    EXPECT_EQ(read.sheets[0].hiddenRows, written.sheets[0].hiddenRows);
    EXPECT_EQ(read.sheets[0].mergedAreas, written.sheets[0].mergedAreas);
    EXPECT_EQ(read.sheets[0].cells.UsedArea(), written.sheets[0].cells.UsedArea());
}

// A package LibreOffice saved from ours, with its own _xHHHH_ forms for the control characters,
// read by our reader: every text comes back as written.
TEST_F(XlsxCells, OurReaderReadsLibreOfficesPackageOfTheCells)
{
    if (!test::HasOffice())
        GTEST_SKIP() << "LibreOffice is not installed";
    const fs::path file = Folder() / "cells.xlsx";
    test::WriteAll(file, xlsx::WriteXlsx(CasesWorkbook()));
    const fs::path resaved = Folder() / "resaved";
    const test::Outcome converted = Office("--convert-to xlsx --outdir " + test::Quoted(resaved) + " " + test::Quoted(file));
    ASSERT_TRUE(fs::exists(resaved / "cells.xlsx")) << converted.output;
    if (fs::exists(test::kPython)) {
        const test::Outcome forms = Python(R"py(
import sys, zipfile
print("forms:", "_x0001_" in zipfile.ZipFile(sys.argv[1]).read("xl/sharedStrings.xml").decode())
)py",
                                           test::Quoted(resaved / "cells.xlsx"));
        EXPECT_NE(forms.output.find("forms: True"), std::string::npos) << "LibreOffice's own form\n" << forms.output;
    }
    const WorkbookData read = xlsx::ReadXlsx(test::ReadAll(resaved / "cells.xlsx"));
    for (const char* name : {"markup", "tab", "control character", "text like an escape", "non-ASCII"}) {
        const auto expected = std::ranges::find(CellCases(), std::string(name), &CellCase::name);
        ASSERT_NE(expected, CellCases().end()) << name;
        const auto row = static_cast<std::uint32_t>(expected - CellCases().begin());
        EXPECT_EQ(read.CellAt(0, {row, 1}).value, expected->cell.value) << name;
    }
}

// Each case's line "case NAME: REPR" in a peer's output.
void ExpectEveryCase(const std::string& anOutput, std::string CellCase::*aField)
{
    for (const CellCase& expected : CellCases()) {
        if ((expected.*aField).empty())
            continue;
        const std::string start = "case " + expected.name + ": ";
        const std::size_t at = anOutput.find(start);
        const std::string shown =
            at == std::string::npos ? "(no line)" : anOutput.substr(at, anOutput.find('\n', at) - at);
        EXPECT_EQ(shown, start + expected.*aField) << expected.name;
    }
}

TEST_F(XlsxCells, OpenpyxlReadsEveryCellAsWritten)
{
    if (!test::HasOpenpyxl())
        GTEST_SKIP() << "python3-openpyxl is not installed";
    const fs::path file = Folder() / "cells.xlsx";
    test::WriteAll(file, xlsx::WriteXlsx(CasesWorkbook()));
    const test::Outcome outcome = Python(R"py(
import sys, openpyxl
ws = openpyxl.load_workbook(sys.argv[1]).active
print("dimension", ws.calculate_dimension())
for row in ws.iter_rows(min_col=1, max_col=2):
    if row[0].value is not None:
        print("case %s: %r" % (row[0].value, row[1].value))
for key, dimension in sorted(ws.row_dimensions.items()):
    if dimension.hidden or dimension.customHeight:
        print("row", key, dimension.hidden, dimension.ht)
print("merged", [str(r) for r in ws.merged_cells.ranges])
print("fill", ws[sys.argv[2]].fill.fgColor.rgb)
)py",
                                         test::Quoted(file) + " C" + std::to_string(CellCases().size() + 1));
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    ExpectEveryCase(outcome.output, &CellCase::openpyxl);
    const std::size_t after = CellCases().size(); // rows counted from 1 below
    const std::vector<std::string> expectations{
        "dimension A1:C" + std::to_string(after + 7), // the merged area's cells are openpyxl's too
        "row 2 False 15",
        "row 3 True None",
        "row " + std::to_string(after + 3) + " False 33.25",
        "row " + std::to_string(after + 4) + " True None",
        "merged ['A" + std::to_string(after + 6) + ":B" + std::to_string(after + 7) + "']",
        "fill FFFFFF00"};
    for (const std::string& expected : expectations)
        EXPECT_NE(outcome.output.find(expected), std::string::npos) << expected << "\n" << outcome.output.substr(0, 4000);
}

// LibreOffice's csv of our package, read by Python's csv module (texts with line breaks are
// quoted fields over several lines), each field as the cell shows it.
TEST_F(XlsxCells, LibreOfficeShowsEveryCellAsWritten)
{
    if (!test::HasOffice() || !fs::exists(test::kPython))
        GTEST_SKIP() << "LibreOffice or Python is not installed";
    const fs::path file = Folder() / "cells.xlsx";
    test::WriteAll(file, xlsx::WriteXlsx(CasesWorkbook()));
    const test::Outcome converted = Office("--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir " +
                                           test::Quoted(Folder()) + " " + test::Quoted(file));
    ASSERT_TRUE(fs::exists(Folder() / "cells.csv")) << converted.output;
    const test::Outcome outcome = Python(R"py(
import csv, sys
with open(sys.argv[1], newline="", encoding="utf-8") as file:
    for row in csv.reader(file):
        if len(row) > 1 and row[0]:
            print("case %s: %r" % (row[0], row[1]))
)py",
                                         test::Quoted(Folder() / "cells.csv"));
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    ExpectEveryCase(outcome.output, &CellCase::libreOffice);
}

} // namespace
} // namespace wbs::test
