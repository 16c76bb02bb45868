// What a round trip through .xls keeps beside cells and fonts: number formats, merged areas,
// hidden sheets and the 1904 date system, written by us and read by us and by python3-xlrd; comments
// and dropped content read from files LibreOffice writes; RSTRING cells and every error code.

#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/CompoundFile.h"
#include "Server/Xls/XlsFile.h"
#include "tests/Server/Xls/XlsTestSupport.h"
#include "tests/Server/Xlsx/PackageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace wbs::test {
namespace {

namespace fs = std::filesystem;
using test::Constant;
using test::Quoted;

// Workbooks built in memory are written by WriteXls and checked through ReadXls, python3-xlrd or
// LibreOffice, so that a mistake shared by our writer and reader still shows. KeptContent supplies
// the workbook that both ReadXls and xlrd are asked about. Other tests start from foreign content:
// WithRecordReplaced patches one record into a file we wrote, and the XlsFromLibreOffice fixture
// converts a package made by openpyxl. Tests that need an outside program skip themselves where it
// is not installed.
WorkbookData KeptContent()
{
    WorkbookData workbook;
    // A new workbook already has format 0, so the four added here are 1 to 4, the numbers the
    // cells of the sheet Shown pass as the second argument of Constant.
    workbook.formats.push_back(CellFormat{0, false, 0xFFFFFF, "m/d/yyyy"});
    workbook.formats.push_back(CellFormat{0, false, 0xFFFFFF, "0.00%"});
    workbook.formats.push_back(CellFormat{0, false, 0xFFFFFF, "#,##0.000 \"kg\""});
    workbook.formats.push_back(CellFormat{0, true, 0x00FFFF, "h:mm:ss"});
    test::Fill(workbook, workbook.AddSheet("Hidden first"), {{{0, 0}, Constant(1.0)}});
    // The hidden sheet stands first, so the visible one has index 1 and the flag must stay with
    // its own sheet.
    workbook.sheets[0].hidden = true;
    test::Fill(workbook, workbook.AddSheet("Shown"),
               {{{0, 0}, Constant(45306.0, 1)},
                {{0, 1}, Constant(0.125, 2)},
                {{0, 2}, Constant(1234.5, 3)},
                {{0, 3}, Constant(0.5625, 4)},
                {{2, 0}, Constant(std::string("merged"))}});
    // An area is first row, first column, last row, last column, counted from zero with both ends
    // included: these are A3:C4 and F6:G6.
    workbook.sheets[1].mergedAreas = {CellArea{2, 0, 3, 2}, CellArea{5, 5, 5, 6}};
    workbook.date1904 = true;
    return workbook;
}

TEST(XlsKeptContent, NumberFormatsMergedAreasHiddenSheetsAndTheDateSystemReadBack)
{
    const WorkbookData original = KeptContent();
    const WorkbookData read = ReadXls(WriteXls(original));
    ASSERT_EQ(read.sheets.size(), 2u);
    EXPECT_TRUE(read.sheets[0].hidden);
    EXPECT_FALSE(read.sheets[1].hidden);
    EXPECT_TRUE(read.date1904);
    for (std::uint32_t column = 0; column < 4; ++column) {
        const Cell cell = read.CellAt(1, {0, column});
        EXPECT_EQ(cell.value, original.CellAt(1, {0, column}).value) << column;
        // The format is looked up through the number the read cell carries and compared by its
        // text, so the reader is free to number formats differently.
        EXPECT_EQ(read.formats.at(cell.format).numberFormat, original.formats.at(column + 1).numberFormat) << column;
    }
    EXPECT_TRUE(read.formats.at(read.CellAt(1, {0, 3}).format).hasInterior);
    EXPECT_EQ(read.sheets[1].mergedAreas, original.sheets[1].mergedAreas);
    // A workbook that does not set the flag must read back without it, or a reader that always
    // answers 1904 would pass.
    EXPECT_FALSE(ReadXls(WriteXls(test::OneSheet({{{0, 0}, Constant(1.0)}}))).date1904);
}

TEST(XlsKeptContent, AWorkbookShowsOneSheetAtLeast)
{
    // The only sheet is hidden, so nothing would be left to show, and the writer must refuse the
    // workbook.
    WorkbookData workbook = test::OneSheet({{{0, 0}, Constant(1.0)}});
    workbook.sheets[0].hidden = true;
    EXPECT_THROW(WriteXls(workbook), FileError);
}

TEST(XlsKeptContent, XlrdReadsTheFormatsMergesVisibilityAndDateModeWeWrote)
{
    // The interpreter may be there without the module, so the import itself is tried before
    // anything is written.
    if (!fs::exists(test::kPython) || test::RunCommand(std::string(test::kPython) + " -c 'import xlrd'").status != 0)
        GTEST_SKIP() << "python3-xlrd is not installed";
    const fs::path file = fs::temp_directory_path() / ("kept-" + std::to_string(::getpid()) + ".xls");
    test::WriteAll(file, WriteXls(KeptContent()));
    const fs::path script = file.string() + ".py";
    // The script prints one line for each fact, with formats taken from row 0 of each sheet, where
    // KeptContent puts its formatted cells.
    test::WriteAll(script, R"py(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1], formatting_info=True)
print("datemode", book.datemode)
for sheet in book.sheets():
    print("sheet", sheet.name, sheet.visibility, sorted(sheet.merged_cells))
    for column in range(sheet.ncols):
        cell = sheet.cell(0, column)
        print("format", column, book.format_map[book.xf_list[cell.xf_index].format_key].format_str)
)py");
    const test::Outcome outcome =
        test::RunCommand(std::string(test::kPython) + " " + Quoted(script) + " " + Quoted(file));
    // Both files are removed before the assertion, which would leave the test at once on failure
    // and strand them in the temporary directory.
    fs::remove(file);
    fs::remove(script);
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    // xlrd gives merged areas as first row, end row, first column, end column, with the ends
    // excluded: A3:C4, rows 2 to 3 and columns 0 to 2, becomes (2, 4, 0, 3). Visibility 1 is
    // hidden and datemode 1 is the 1904 system. Each text is searched for separately, as the
    // hidden sheet prints a format line too.
    for (const char* expected : {"datemode 1", "sheet Hidden first 1 []", "sheet Shown 0 [(2, 4, 0, 3), (5, 6, 5, 7)]",
                                 "format 0 m/d/yy" /* xlrd names the built-in format 14 so */, "format 1 0.00%",
                                 "format 2 #,##0.000 \"kg\"", "format 3 h:mm:ss"})
        EXPECT_NE(outcome.output.find(expected), std::string::npos) << expected << "\n" << outcome.output;
}

// The workbook stream of a file with one record of its sheet replaced.
std::string WithRecordReplaced(const std::string& aFile, const std::string& aRecord, const std::string& aReplacement)
{
    // The records lie in a stream inside the compound file, so it is taken out, patched and
    // wrapped again; patching the outer file would not allow a change of length.
    std::string stream = xls::ReadWorkbookStream(aFile);
    const std::size_t at = stream.rfind(aRecord); // in the last sheet: no sheet offset moves
    EXPECT_NE(at, std::string::npos);
    // The replacement may be longer than the record, since what follows in the stream simply moves
    // along.
    stream.replace(at, aRecord.size(), aReplacement);
    return xls::WriteWorkbookCompoundFile(stream);
}

TEST(XlsKeptContent, ARichTextCellReadsAsItsText)
{
    const std::string file = WriteXls(test::OneSheet({{{0, 0}, Constant(std::string("x"))}}));
    // The LABELSST of A1 (format 15, string 0) becomes an RSTRING with two formatting runs.
    const std::string labelSst("\xFD\x00\x0A\x00\x00\x00\x00\x00\x0F\x00\x00\x00\x00\x00", 14);
    // Row 0, column 0 and format 15, two bytes each with the low byte first, as in the record
    // being replaced.
    std::string body("\x00\x00\x00\x00\x0F\x00", 6);
    xls::PutU16(body, 5);
    // The zero byte says the characters are stored in one byte each; the five counted just before
    // follow it.
    body.append("\x00rich!", 6);
    xls::PutU16(body, 2);
    // Each run is the position of its first character and a font number: font 0 from character 0,
    // font 5 from character 2. The reader must step over them and keep the text.
    body.append("\x00\x00\x00\x00\x02\x00\x05\x00", 8);
    std::string rstring;
    xls::PutU16(rstring, 0x00D6);
    // The length leaves out the 4 bytes of header: 6 + 2 + 6 + 2 + 8 = 24. It is taken from the
    // finished body, so the body has to be complete by now.
    xls::PutU16(rstring, static_cast<std::uint16_t>(body.size()));
    rstring += body;
    const WorkbookData read = ReadXls(WithRecordReplaced(file, labelSst, rstring));
    EXPECT_EQ(read.CellAt(0, {0, 0}).value, CellValue(std::string("rich!")));
}

TEST(XlsKeptContent, EveryErrorCodeReadsAndAnUnknownOneIsNotAvailable)
{
    const std::string file = WriteXls(test::OneSheet({{{0, 0}, Constant(CellError::Div0)}}));
    // BOOLERR of A1, format 15: the value 0x07 and the error flag.
    const std::string boolErr("\x05\x02\x08\x00\x00\x00\x00\x00\x0F\x00\x07\x01", 12);
    // The last two codes stand for no error of the format and must still read as an error value,
    // not fail the whole file. The entry 0x07 patches nothing and checks the file as written.
    const std::vector<std::pair<std::uint8_t, CellError>> codes = {
        {0x00, CellError::Null}, {0x07, CellError::Div0}, {0x0F, CellError::Value},
        {0x17, CellError::Ref},  {0x1D, CellError::Name}, {0x24, CellError::Num},
        {0x2A, CellError::NA},   {0x2B, CellError::NA},   {0x99, CellError::NA}};
    for (const auto& [code, error] : codes) {
        std::string patched = boolErr;
        // Byte 10 is the error value: it comes after 4 bytes of header and two each for row,
        // column and format. The flag in byte 11 stays, so the value is still read as an error and
        // not as a boolean.
        patched[10] = static_cast<char>(code);
        const WorkbookData read = ReadXls(WithRecordReplaced(file, boolErr, patched));
        EXPECT_EQ(read.CellAt(0, {0, 0}).value, CellValue(error)) << "code " << int(code);
    }
}

// Files LibreOffice writes as .xls from a package openpyxl makes.
class XlsFromLibreOffice : public test::PackageFolderTest {
protected:
    // The script gets the path of made.xlsx as its first argument and must save there; LibreOffice
    // then writes made.xls beside it. The checks are EXPECT ones because a fatal assertion cannot
    // be used in a function that returns a value.
    WorkbookData Converted(const std::string& aScript)
    {
        const test::Outcome made = Python(aScript, Quoted(Folder() / "made.xlsx"));
        EXPECT_EQ(made.status, 0) << made.output;
        const test::Outcome outcome =
            Office("--convert-to xls --outdir " + Quoted(Folder()) + " " + Quoted(Folder() / "made.xlsx"));
        EXPECT_TRUE(fs::exists(Folder() / "made.xls")) << outcome.output;
        return ReadXls(test::ReadAll(Folder() / "made.xls"));
    }
};

TEST_F(XlsFromLibreOffice, CommentsAreReadAsTheirTextAndDroppedContentIsNamed)
{
    if (!test::HasOffice() || !test::HasOpenpyxl())
        GTEST_SKIP()
            << "LibreOffice or python3-openpyxl is not installed, or this is Windows, which cannot start the host's";
    const WorkbookData read = Converted(R"py(
import sys, openpyxl
from openpyxl.comments import Comment
from openpyxl.formatting.rule import CellIsRule
from openpyxl.worksheet.datavalidation import DataValidation
wb = openpyxl.Workbook(); ws = wb.active
ws["A1"] = 1; ws["A1"].comment = Comment("first note", "me")
ws["C3"] = "x"; ws["C3"].comment = Comment("second, longer note", "me")
ws.conditional_formatting.add("A1:A4", CellIsRule(operator="greaterThan", formula=["2"], fill=openpyxl.styles.PatternFill("solid", fgColor="FF0000")))
dv = DataValidation(type="whole", operator="between", formula1="0", formula2="9"); ws.add_data_validation(dv); dv.add("B1")
wb.save(sys.argv[1])
)py");
    // The texts: LibreOffice writes no author of its own into an .xls (a space), whatever the comment's.
    std::map<CellAddress, std::string> texts;
    // Keyed by cell, so the order in which the reader lists the comments does not matter.
    for (const auto& [cell, comment] : read.sheets[0].comments)
        texts[cell] = comment.text;
    EXPECT_EQ(texts, (std::map<CellAddress, std::string>{{{0, 0}, "first note"}, {{2, 2}, "second, longer note"}}));
    std::vector<std::string> lines = read.dropped.Lines();
    // Sorted because the order of the lines is not under test. The list is compared whole, so
    // nothing beyond these two kinds may be reported as dropped.
    std::ranges::sort(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"dropped conditional formats", "dropped data validation"}));
}

TEST_F(XlsFromLibreOffice, DefinedNamesAreReadWithTheirDefinitions)
{
    if (!test::HasOffice() || !test::HasOpenpyxl())
        GTEST_SKIP()
            << "LibreOffice or python3-openpyxl is not installed, or this is Windows, which cannot start the host's";
    // Amounts belongs to the workbook, while localSheetId=1 makes Seven the own name of the second
    // sheet, Other.
    const WorkbookData read = Converted(R"py(
import sys, openpyxl
from openpyxl.workbook.defined_name import DefinedName
wb = openpyxl.Workbook(); ws = wb.active; ws.title = "Data"
for row in range(1, 4): ws.cell(row=row, column=1, value=row)
ws["B1"] = "=SUM(Amounts)"
other = wb.create_sheet("Other"); other["A1"] = 7
wb.defined_names.append(DefinedName("Amounts", attr_text="Data!$A$1:$A$3"))
wb.defined_names.append(DefinedName("Seven", attr_text="Other!$A$1", localSheetId=1))
wb.save(sys.argv[1])
)py");
    std::map<std::string, std::pair<std::string, std::optional<std::uint32_t>>> names;
    // Collected by name, so any further names in the converted file do not disturb the test. A
    // name that was not read gives an empty entry below and fails the comparison.
    for (const DefinedName& name : read.names)
        names[name.name] = {name.formula, name.sheet};
    EXPECT_EQ(names["Amounts"],
              (std::pair<std::string, std::optional<std::uint32_t>>{"=Data!$A$1:$A$3", std::nullopt}));
    EXPECT_EQ(names["Seven"], (std::pair<std::string, std::optional<std::uint32_t>>{"=Other!$A$1", 1u}));
}

} // namespace
} // namespace wbs::test

namespace wbs::test {
namespace {

TEST(XlsKeptContent, DefinedNamesAndTheFormulasUsingThemReadBack)
{
    WorkbookData workbook = test::OneSheet({{{0, 0}, Constant(1.0)}, {{1, 0}, Constant(2.0)}}, "Data");
    test::Fill(workbook, workbook.AddSheet("Other"), {{{0, 0}, Constant(7.0)}});
    // The third field is the index of the sheet that owns the name, or nullopt for the workbook.
    // Rate alone sets the last flag, so that both of its values go through the file.
    workbook.names = {DefinedName{"Amounts", "=Data!$A$1:$A$2", std::nullopt, false},
                      DefinedName{"Rate", "=0.5", std::nullopt, true}, DefinedName{"Seven", "=Other!$A$1", 1, false}};
    // The cached result agrees with the names: (1 + 2) * 0.5 = 1.5.
    workbook.SetCell(0, {0, 1}, test::Formula("=SUM(Amounts)*Rate", 1.5));
    const WorkbookData read = ReadXls(WriteXls(workbook));
    // The lists are compared whole, so order, owning sheet and flag must survive as well as the
    // definitions.
    EXPECT_EQ(read.names, workbook.names);
    EXPECT_EQ(read.CellAt(0, {0, 1}).formula, "=SUM(Amounts)*Rate");

    // The definition breaks off after the parenthesis, so it has no encoding. The save must fail
    // and name the culprit, as a workbook can hold many names.
    workbook.names.push_back(DefinedName{"Broken", "=SUM(", std::nullopt, false});
    try {
        WriteXls(workbook);
        ADD_FAILURE() << "a definition that cannot be encoded was saved";
    } catch (const FileError& error) {
        EXPECT_NE(std::string(error.what()).find("Broken"), std::string::npos) << error.what();
    }
}

} // namespace
} // namespace wbs::test

namespace wbs::test {
namespace {

// Names of every kind we write, computed by LibreOffice: a range, a constant, calculations (one
// using a name), and a sheet's own name beside the workbook's of the same text, each sheet's
// formula seeing its own. Both sheets are shown, one CSV file each.
TEST_F(XlsFromLibreOffice, LibreOfficeComputesTheNamesWeWrote)
{
    // openpyxl is not asked for here, since the file comes from our own writer.
    if (!test::HasOffice())
        GTEST_SKIP() << "LibreOffice is not installed, or this is Windows, which cannot start the host's";
    WorkbookData workbook = test::OneSheet({{{0, 0}, Constant(1.0)}, {{1, 0}, Constant(2.0)}}, "Data");
    test::Fill(workbook, workbook.AddSheet("Other"), {{{0, 0}, Constant(7.0)}});
    // Local is defined twice: Data's own is A2 of Data, 2, and the workbook's is A1 of Other, 7.
    // More reaches Amounts through Twice, so names that use names are covered too.
    workbook.names = {DefinedName{"Amounts", "=Data!$A$1:$A$2", std::nullopt, false},
                      DefinedName{"Rate", "=0.5", std::nullopt, false},
                      DefinedName{"Local", "=Data!$A$2", 0, false},
                      DefinedName{"Local", "=Other!$A$1", std::nullopt, false},
                      DefinedName{"Twice", "=SUM(Amounts)*2", std::nullopt, false},
                      DefinedName{"More", "=Twice+Data!$A$1", std::nullopt, false}};
    // Wrong results, on purpose: the CSV shows what LibreOffice computed.
    workbook.SetCell(0, {0, 1}, test::Formula("=SUM(Amounts)*Rate", -1.0));
    workbook.SetCell(0, {1, 1}, test::Formula("=Local", -1.0));
    // Twice is (1 + 2) * 2 = 6, and More adds A1 of Data, 1, which gives 7.
    workbook.SetCell(0, {2, 1}, test::Formula("=More", -1.0));
    // Other has no Local of its own, so the workbook's applies: 7 * 10 = 70.
    workbook.SetCell(1, {0, 1}, test::Formula("=Local*10", -1.0));
    test::WriteAll(Folder() / "names.xls", WriteXls(workbook));
    // 44 and 34 are the character codes of the comma and the double quote. The closing -1 exports
    // every sheet to a file of its own, with the sheet's name added to the file's, which gives
    // names-Data.csv and names-Other.csv.
    const test::Outcome outcome = Office(
        "--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1' --outdir " +
        Quoted(Folder()) + " " + Quoted(Folder() / "names.xls"));
    ASSERT_TRUE(fs::exists(Folder() / "names-Data.csv")) << outcome.output;
    // The third line begins with a comma because A3 is empty and only B3 has a formula.
    EXPECT_EQ(test::ReadAll(Folder() / "names-Data.csv"), "1,1.5\n2,2\n,7\n")
        << "the sheet's own Local, 2; More, 6 + 1";
    EXPECT_EQ(test::ReadAll(Folder() / "names-Other.csv"), "7,70\n") << "the workbook's Local, 7";
}

} // namespace
} // namespace wbs::test
