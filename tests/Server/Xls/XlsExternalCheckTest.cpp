// Our files checked by software no one here wrote: python3-xlrd reads what WriteXls wrote,
// LibreOffice recalculates its formulas, and ReadXls reads a file LibreOffice wrote.

#include "Server/Xls/XlsFile.h"
#include "tests/Server/Xls/XlsTestSupport.h"
#include "tests/Support/HostCommand.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

namespace wbs::test {
namespace {

namespace fs = std::filesystem;
using test::Constant;
using test::Formula;

// Passes workbooks between this library and other programs, in both directions, through files in a
// folder that each test owns. For xlrd a test saves a workbook, writes the facts it expects as
// tab-separated lines, and lets a Python script compare the two. For LibreOffice it converts a
// file and inspects the result. The programs are run as shell commands, and what depends on one
// that is not installed is skipped.
constexpr const char* kPython = "/usr/bin/python3";
constexpr const char* kOffice = "/usr/bin/soffice";

using Outcome = quillmark::test::CommandOutcome;
using quillmark::test::RunCommand;

// Single quotes keep the shell from splitting or expanding the path, which must hold no single
// quote itself.
std::string Quoted(const fs::path& aPath) { return "'" + aPath.string() + "'"; }

// Texts go into the expectation files as hex, so tabs, line breaks and non-ASCII bytes cannot
// disturb the tab-separated lines: "ab" becomes 6162. The casts matter where char is signed, since
// a byte such as 0xC3 would otherwise give a negative index.
std::string Hex(std::string_view aText)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (const char c : aText) {
        out += digits[static_cast<unsigned char>(c) >> 4];
        out += digits[static_cast<unsigned char>(c) & 0xF];
    }
    return out;
}

// The %a form writes the double's bits exactly, so a value such as 0.1 is compared without any
// rounding by decimal text.
std::string HexFloat(double aValue)
{
    char text[64];
    std::snprintf(text, sizeof text, "%a", aValue);
    return text;
}

// A file that cannot be opened gives an empty string rather than an error, so callers first check
// that the file exists or that the command succeeded.
std::string ReadAll(const fs::path& aPath)
{
    std::ifstream in(aPath, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Gives each test an empty folder for its files and for LibreOffice's profile, and removes it
// afterwards, also when an assertion ended the test early.
class XlsExternalCheck : public ::testing::Test {
protected:
    fs::path FFolder;

    void SetUp() override
    {
        // The process id separates test programs running at once, and the test name separates
        // tests within one program.
        FFolder = fs::temp_directory_path() / ("xls-external-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // An earlier process with the same id may have left a folder behind, and its old output
        // could pass for a fresh result.
        fs::remove_all(FFolder);
        fs::create_directories(FFolder);
    }
    void TearDown() override { fs::remove_all(FFolder); }

    // LibreOffice with a profile of its own, so parallel runs do not share one.
    Outcome Office(const std::string& aArguments) const
    {
        return RunCommand(std::string(kOffice) + " --headless --norestore -env:UserInstallation=file://" +
                          (FFolder / "profile").string() + " " + aArguments);
    }
};

TEST_F(XlsExternalCheck, XlrdReadsValuesResultsFormattingAndSizesWeWrote)
{
    // Importing the module is the test for its presence, as the interpreter may be installed
    // without it.
    if (!fs::exists(kPython) || RunCommand(std::string(kPython) + " -c 'import xlrd'").status != 0)
        GTEST_SKIP() << "python3-xlrd is not installed";

    WorkbookData workbook;
    // Entry 0 of the fonts and of the formats is the default, so these become 1 and 2, the numbers
    // the formats and cells below refer to.
    workbook.fonts.push_back(Font{"Courier New", 14.0, true, false, 0x0000FF});
    workbook.fonts.push_back(Font{"Times New Roman", 9.5, false, true, 0x336699});
    // Colours are held with red in the lowest byte: the fill 0xFF0000 is blue and is expected as
    // 0000FF, and the font colour 0x336699 as 996633.
    workbook.formats.push_back(CellFormat{1, true, 0xFF0000});
    workbook.formats.push_back(CellFormat{2, false, 0xFFFFFF});
    test::SheetSpec first;
    // The literal is split because a hex escape takes every hex digit that follows: the "e" of
    // "es" would otherwise become part of \xA9.
    first.name = "Donn\xC3\xA9"
                 "es";
    first.cells[{0, 0}] = Constant(10.0);
    first.cells[{0, 1}] = Constant(0.1, 1);
    first.cells[{0, 2}] = Constant(-123456.789e10, 2);
    first.cells[{1, 0}] = Constant(std::string("h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC"));
    // 10,000 characters are more than the 8,224 bytes one record can hold, so this text has to
    // continue in another record.
    first.cells[{1, 1}] = Constant(std::string(10000, 'L'));
    first.cells[{2, 0}] = Constant(true);
    first.cells[{2, 1}] = Constant(CellError::Div0);
    // A cell with a format but no value: it must come back as empty and still show its font and
    // fill.
    first.cells[{2, 2}] = Constant(std::monostate{}, 1);
    first.cells[{3, 0}] = Formula("=A1+10", 20.0);
    first.cells[{3, 1}] = Formula("=CONCATENATE(\"a\",\"b\")", std::string("ab"));
    first.cells[{3, 2}] = Formula("=A1>5", true);
    first.cells[{3, 3}] = Formula("=1/0", CellError::Div0);
    // Names and add-in names in the globals (newer and Analysis ToolPak functions, a name).
    first.cells[{3, 4}] = Formula("=IFERROR(1/0,5)", 5.0);
    // The second argument is the stored result. xlrd returns stored results without calculating,
    // so the name "rate" needs no value here.
    first.cells[{3, 5}] = Formula("=EDATE(A1,1)+rate", 41.0);
    first.columnWidths[0] = 200.0;
    first.columnWidths[3] = 59.0 / 7.0; // Excel's standard 8.43
    // Heights are stored in twentieths of a point, so 60 points are expected as 1200.
    first.rowHeights[1] = 60.0;
    test::Add(workbook, first);
    test::Fill(workbook, workbook.AddSheet("Second"),
               {{{5, 5},
                 Formula("='Donn\xC3\xA9"
                         "es'!A1*2",
                         20.0)}});

    const fs::path file = FFolder / "checked.xls";
    SaveXlsFile(file, workbook);
    std::ofstream expect(FFolder / "expected.tsv");
    // Each line is a kind, the sheet, the row and column where they apply, and the expected
    // values, all counted from zero.
    expect << "sheet\t0\t" << Hex(first.name) << "\nsheet\t1\t" << Hex("Second") << "\n";
    expect << "number\t0\t0\t0\t" << HexFloat(10.0) << "\nnumber\t0\t0\t1\t" << HexFloat(0.1) << "\n";
    expect << "number\t0\t0\t2\t" << HexFloat(-123456.789e10) << "\n";
    expect << "text\t0\t1\t0\t" << Hex("h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC") << "\ntext\t0\t1\t1\t"
           << Hex(std::string(10000, 'L')) << "\n";
    // A Boolean is expected as 1 and an error as its code in the file, where 7 is #DIV/0!.
    expect << "bool\t0\t2\t0\t1\nerror\t0\t2\t1\t7\nempty\t0\t2\t2\n";
    expect << "number\t0\t3\t0\t" << HexFloat(20.0) << "\ntext\t0\t3\t1\t" << Hex("ab")
           << "\nbool\t0\t3\t2\t1\nerror\t0\t3\t3\t7\n";
    expect << "number\t0\t3\t4\t" << HexFloat(5.0) << "\nnumber\t0\t3\t5\t" << HexFloat(41.0) << "\n";
    expect << "number\t1\t5\t5\t" << HexFloat(20.0) << "\n";
    // A font line gives the name, the height in twentieths of a point, bold, italic and the colour
    // as red, green, blue: 14 points become 280 and 9.5 become 190. The first cell has no format
    // of its own and so shows the default Arial at 10 points.
    expect << "font\t0\t0\t0\t" << Hex("Arial") << "\t200\t0\t0\t000000\nnofill\t0\t0\t0\n";
    expect << "font\t0\t0\t1\t" << Hex("Courier New") << "\t280\t1\t0\tFF0000\nfill\t0\t0\t1\t0000FF\n";
    expect << "font\t0\t2\t2\t" << Hex("Courier New") << "\t280\t1\t0\tFF0000\nfill\t0\t2\t2\t0000FF\n";
    expect << "font\t0\t0\t2\t" << Hex("Times New Roman") << "\t190\t0\t1\t996633\nnofill\t0\t0\t2\n";
    // Excel's units: 1/256 of a character including 5 pixels of padding; 2340 is its 8.43.
    expect << "width\t0\t0\t51382\nwidth\t0\t3\t2340\nheight\t0\t1\t1200\n";
    // Closing flushes the lines to disk before the script opens the file.
    expect.close();

    const Outcome outcome = RunCommand(std::string(kPython) + " " + Quoted(fs::path(XLS_TEST_DIR) / "xlrd_check.py") +
                                       " " + Quoted(file) + " " + Quoted(FFolder / "expected.tsv"));
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    // The summary is checked besides the exit status, so a script that ends quietly without
    // comparing anything does not pass.
    EXPECT_NE(outcome.output.find("0 mismatches"), std::string::npos) << outcome.output;
}

TEST_F(XlsExternalCheck, XlrdReadsNumberFormatsAlignmentBordersMergesAndHiddenLines)
{
    if (!fs::exists(kPython) || RunCommand(std::string(kPython) + " -c 'import xlrd'").status != 0)
        GTEST_SKIP() << "python3-xlrd is not installed";

    WorkbookData workbook;
    Font underlined;
    underlined.underline = -4119; // double
    workbook.fonts.push_back(underlined);
    CellFormat custom;
    custom.numberFormat = "0.000\\ \"kg\"";
    custom.horizontalAlignment = -4108; // centre
    custom.verticalAlignment = -4160;   // top
    custom.wrapText = true;
    // Just two edges are set, each with its own style, so a writer that mixed up the edges would
    // be noticed.
    custom.borders[static_cast<std::size_t>(BorderEdge::Bottom)] = BorderLine{1, -4138, 0x0000FF}; // medium
    custom.borders[static_cast<std::size_t>(BorderEdge::Left)] = BorderLine{-4119, 4, 0x000000};   // double
    CellFormat builtIn;
    builtIn.numberFormat = "m/d/yyyy";
    // Font 1 is the underlined one added above. This ties the underline to the second cell alone.
    builtIn.font = 1;
    builtIn.horizontalAlignment = -4152; // right
    workbook.formats.push_back(custom);
    workbook.formats.push_back(builtIn);
    test::SheetSpec sheet;
    sheet.name = "Formats";
    sheet.cells[{0, 0}] = Constant(1.5, 1);
    sheet.cells[{0, 1}] = Constant(43831.0, 2);
    test::Add(workbook, sheet);
    // The area names its first and last cells inclusively: rows 2 to 3, columns 0 to 2.
    workbook.sheets[0].mergedAreas = {CellArea{2, 0, 3, 2}};
    workbook.sheets[0].hiddenRows = {5};
    workbook.sheets[0].hiddenColumns = {4};

    const fs::path file = FFolder / "formats.xls";
    SaveXlsFile(file, workbook);
    std::ofstream expect(FFolder / "expected.tsv");
    // The date goes as the built-in format 14, which xlrd names by its first code, m/d/yy.
    expect << "numfmt\t0\t0\t0\t" << Hex(custom.numberFormat) << "\nnumfmt\t0\t0\t1\t" << Hex("m/d/yy") << "\n";
    // The file's codes differ from the model's: centre -4108 is 2, right -4152 is 3, top is 0. The
    // second cell sets no vertical alignment and is expected at the default, bottom, which is 2.
    expect << "align\t0\t0\t0\t2\t0\t1\nalign\t0\t0\t1\t3\t2\t0\n";
    // The left edge comes first and the bottom last: double is 6 and medium is 2. The underline's
    // 2 means double.
    expect << "border\t0\t0\t0\t6\t0\t0\t2\nunderline\t0\t0\t1\t2\n";
    // xlrd gives the end of a merged area as one past the last cell, so rows 2 to 3 read 2 and 4,
    // and columns 0 to 2 read 0 and 3.
    expect << "merged\t0\t2\t4\t0\t3\nhiddenrow\t0\t5\nhiddencol\t0\t4\n";
    expect.close();
    const Outcome outcome = RunCommand(std::string(kPython) + " " + Quoted(fs::path(XLS_TEST_DIR) / "xlrd_check.py") +
                                       " " + Quoted(file) + " " + Quoted(FFolder / "expected.tsv"));
    EXPECT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_NE(outcome.output.find("0 mismatches"), std::string::npos) << outcome.output;

    // And read back here as written.
    const WorkbookData back = LoadXlsFile(file);
    const test::CellMap cells = test::CellsOf(back, 0);
    // The format is found through the cell, not by a fixed index, so the reader is free to number
    // its formats differently from the workbook that was saved.
    const CellFormat& first = back.formats.at(cells.at({0, 0}).format);
    EXPECT_EQ(first.numberFormat, custom.numberFormat);
    EXPECT_EQ(first.horizontalAlignment, custom.horizontalAlignment);
    EXPECT_EQ(first.verticalAlignment, custom.verticalAlignment);
    EXPECT_TRUE(first.wrapText);
    EXPECT_EQ(first.borders, custom.borders);
    const CellFormat& second = back.formats.at(cells.at({0, 1}).format);
    // Our reader must turn the built-in format back into the model's own spelling, although xlrd
    // names it m/d/yy.
    EXPECT_EQ(second.numberFormat, "m/d/yyyy");
    EXPECT_EQ(back.fonts.at(second.font).underline, -4119);
    EXPECT_EQ(back.sheets[0].mergedAreas, workbook.sheets[0].mergedAreas);
    EXPECT_EQ(back.sheets[0].hiddenRows, workbook.sheets[0].hiddenRows);
    EXPECT_EQ(back.sheets[0].hiddenColumns, workbook.sheets[0].hiddenColumns);
}

// Comments: short and long (its characters continue over two records), narrow and wide, on a
// cell with a value and on an empty one, on two sheets (two drawings, numbered apart), and one
// sheet with more comments than one block of shape numbers holds.
TEST_F(XlsExternalCheck, CommentsWeWriteAreReadBackByXlrdByLibreOfficeAndByUs)
{
    // A missing tool does not skip this test: our own reader is checked in any case, and each
    // outside check runs if its program is there.
    const bool xlrd = fs::exists(kPython) && RunCommand(std::string(kPython) + " -c 'import xlrd'").status == 0;
    // LibreOffice just converts here, so openpyxl is needed as well to look into the result.
    const bool office = fs::exists(kOffice) && RunCommand(std::string(kPython) + " -c 'import openpyxl'").status == 0;
    WorkbookData workbook = test::OneSheet({{{0, 0}, Constant(10.0)}, {{4, 2}, Constant(std::string("x"))}});
    const std::uint32_t second = workbook.AddSheet("Many");
    // A block holds 1,024 shape numbers, so 1,100 comments need a second one.
    for (std::uint32_t row = 0; row < 1100; ++row)
        workbook.sheets[second].comments[{row, 1}] = CellComment{"row " + std::to_string(row), ""};
    // The reference is taken after AddSheet, since adding a sheet may move the existing ones and
    // leave an earlier reference dangling.
    SheetData& first = workbook.sheets[0];
    // Authors: none, narrow, wide, and one of the 54 characters the record holds at most.
    first.comments[{0, 0}] = CellComment{"a note", "Ann Author", true}; // shown all the time
    first.comments[{4, 2}] =
        CellComment{"h\xC3\xA9llo \xE6\x97\xA5\xE6\x9C\xAC\nsecond line", "J\xC3\xBCrgen \xE6\x97\xA5"};
    first.comments[{9, 7}] = CellComment{std::string(9000, 'n') + "end", std::string(54, 'a')}; // two CONTINUE records
    // The euro sign does not fit in eight bits. At two bytes a character the 5,001 characters take
    // 10,002 bytes and so cross a record boundary in the wide form too.
    first.comments[{12, 0}] = CellComment{std::string(5000, 'w') + "\xE2\x82\xAC", ""}; // wide: over 4,111 characters

    const fs::path file = FFolder / "comments.xls";
    SaveXlsFile(file, workbook);

    const WorkbookData back = LoadXlsFile(file);
    EXPECT_EQ(back.sheets.at(0).comments, first.comments);
    EXPECT_EQ(back.sheets.at(1).comments, workbook.sheets[second].comments);
    // A longer author is cut to the 54 characters the record holds.
    WorkbookData longer = test::OneSheet({});
    // Here the author read back differs from the one saved, so this case has a workbook of its own
    // and stays out of the comparisons above.
    longer.sheets[0].comments[{0, 0}] = CellComment{"x", std::string(60, 'b')};
    SaveXlsFile(FFolder / "author.xls", longer);
    EXPECT_EQ(LoadXlsFile(FFolder / "author.xls").sheets.at(0).comments.at({0, 0}).author, std::string(54, 'b'));

    if (xlrd) {
        std::ofstream expect(FFolder / "expected.tsv");
        // The second sheet has index 1, so the loop's index serves both the model and the expected
        // lines.
        for (std::uint32_t sheet = 0; sheet < 2; ++sheet)
            for (const auto& [cell, comment] : workbook.sheets[sheet].comments)
                expect << "comment\t" << sheet << "\t" << cell.row << "\t" << cell.column << "\t" << Hex(comment.text)
                       << "\t" << Hex(comment.author) << "\n";
        expect.close();
        const Outcome outcome =
            RunCommand(std::string(kPython) + " " + Quoted(fs::path(XLS_TEST_DIR) / "xlrd_check.py") + " " +
                       Quoted(file) + " " + Quoted(FFolder / "expected.tsv"));
        EXPECT_EQ(outcome.status, 0) << outcome.output;
        EXPECT_NE(outcome.output.find("0 mismatches"), std::string::npos) << outcome.output;
    }
    if (office) {
        // LibreOffice makes an .xlsx of it; openpyxl lists that file's comments. Their texts: LibreOffice
        // takes no author from an .xls (xlrd above reads ours).
        const Outcome converted =
            Office("--convert-to xlsx --outdir " + Quoted(FFolder / "office") + " " + Quoted(file));
        // Fatal, because the listing below needs this file; the converter's output tells why it is
        // missing.
        ASSERT_TRUE(fs::exists(FFolder / "office" / "comments.xlsx")) << converted.output;
        std::ofstream script(FFolder / "comments.py");
        // openpyxl counts rows and columns from one, hence the subtractions. Its hex is lower case
        // like that of Hex, so the two texts can be compared directly.
        script << "import sys, openpyxl\nwb = openpyxl.load_workbook(sys.argv[1])\n"
                  "for index, ws in enumerate(wb.worksheets):\n"
                  "    for row in ws.iter_rows():\n"
                  "        for c in row:\n"
                  "            if c.comment: print(index, c.row - 1, c.column - 1, c.comment.text.encode().hex())\n";
        script.close();
        const Outcome listed = RunCommand(std::string(kPython) + " " + Quoted(FFolder / "comments.py") + " " +
                                          Quoted(FFolder / "office" / "comments.xlsx"));
        ASSERT_EQ(listed.status, 0) << listed.output;
        std::string expected;
        // The script lists cells row by row, and the comparison is of the whole text, so the
        // comments must be walked in that order too: (4,2) and (9,7) come before (12,0) although
        // their columns are further right.
        for (std::uint32_t sheet = 0; sheet < 2; ++sheet)
            for (const auto& [cell, comment] : workbook.sheets[sheet].comments)
                expected += std::to_string(sheet) + " " + std::to_string(cell.row) + " " + std::to_string(cell.column) +
                            " " + Hex(comment.text) + "\n";
        EXPECT_EQ(listed.output, expected);
    }
}

// Saves each formula with a false result, lets LibreOffice convert the sheet to CSV, and compares
// the first column line by line. Some cases pin precedence: -A1^2 with 10 in A1 is (-10)^2 = 100,
// and 2^3^2 is 8^2 = 64.
TEST_F(XlsExternalCheck, LibreOfficeRecalculatesTheFormulasWeWrote)
{
    if (!fs::exists(kOffice))
        GTEST_SKIP() << "LibreOffice is not installed";
    // Every cached result is wrong on purpose: the CSV shows what LibreOffice computed.
    const std::vector<std::pair<std::string, std::string>> formulas = {
        {"=A1+10", "20"},
        {"=SUM(A1:A2)*2", "60"},
        {"=IF(A1>5,\"big\",\"small\")", "big"},
        {"=ROUND(PI(),2)", "3.14"},
        {"=Other!A1+1", "8"},
        {"=-A1^2", "100"},
        {"=2^3^2", "64"},
        {"=50%+A1", "10.5"},
        {"=LEN(\"abc\")&\"x\"", "3x"},
        {"=AND(A1>1,NOT(FALSE))", "1"}, // a Boolean in the General format shows as 1
        {"=1/0", "#DIV/0!"},
        {"=CONCATENATE(\"a\",B1)", "ah\xC3\xA9llo"},
        {"=COUNT(A1:A3)+AVERAGE(1,2,3)+MAX(A1,A2)+MIN(4,5)+ABS(-2)+SQRT(16)+MOD(7,3)", "36"},
        {"=(1+2)*3-4/2", "7"},
        {"=$A$1*B$20", "50"},
        // Functions newer than the format, stored under their "_xlfn." names, and Analysis
        // ToolPak functions, stored as add-in names: other programs compute them.
        {"=IFERROR(1/0,5)", "5"},
        {"=IFNA(NA(),7)", "7"},
        {"=SUMIFS(C1:C3,C1:C3,\">1\")", "5"},
        {"=COUNTIFS(C1:C3,\">=2\")", "2"},
        {"=AVERAGEIF(C1:C3,\">1\")", "2.5"},
        {"=AVERAGEIFS(C1:C3,C1:C3,\"<3\")", "1.5"},
        {"=EDATE(DATE(2020,1,31),1)", "43890"},
        {"=EOMONTH(DATE(2020,1,15),0)", "43861"},
        // Built-in functions stored by their numbers.
        {"=CORREL(C1:C3,C1:C3)", "1"},
        {"=ACOSH(1)+ASINH(0)+STDEVA(C1:C3)", "1"},
        {"=DATEDIF(DATE(2020,1,1),DATE(2021,1,1),\"d\")", "366"},
        {"=ROUND(NORMDIST(0,0,1,FALSE),4)", "0.3989"},
        {"=MMULT({1,2},{3;4})", "11"},
        {"=IPMT(0.1,1,2,100)", "-10"},
        // Operand classes, jumps and arrays as the application writes them.
        {"=SUMPRODUCT(ABS(C1:C3))", "6"},
        {"=CHOOSE(2,\"a\",\"b\",\"c\")", "b"},
        {"=IF(C2>1,\"yes\",\"no\")&IF(C2>5,\"!\",\"?\")", "yes?"},
        {"=IF(C2>5,1)+2", "2"},
        {"=SUM({1,2;3,4})", "10"},
        {"=SUM(INDEX(C1:C3,2):C3)", "5"},
        {"=SUM(Other!A1:A2)+SUM(Other!A:A)", "14"},
        // Cells of a deleted sheet.
        {"=ISERROR(#REF!A1)", "1"},
        {"=IFERROR(SUM(#REF!A1:B2),4)", "4"},
    };
    // Formulas go into column A from the second row, so their inputs lie in A1 and in columns B
    // and C. B20 is the 5 that =$A$1*B$20 multiplies by 10.
    WorkbookData workbook = test::OneSheet({{{0, 0}, Constant(10.0)},
                                            {{0, 1}, Constant(std::string("h\xC3\xA9llo"))},
                                            {{19, 1}, Constant(5.0)},
                                            {{0, 2}, Constant(1.0)},
                                            {{1, 2}, Constant(2.0)},
                                            {{2, 2}, Constant(3.0)}});
    // Formula i lands in row i + 2 as a user counts. The first two must keep their places: A2 is
    // 20 and A3 is 60, and the long sum reads both: COUNT 3, AVERAGE 2, MAX 20, then 4 + 2 + 4 + 1
    // make 36.
    for (std::uint32_t i = 0; i < formulas.size(); ++i)
        workbook.SetCell(0, {i + 1, 0}, Formula(formulas[i].first, -1.0));
    // The sheet is added after the formulas that name it, but before saving, when those references
    // have to be resolved.
    test::Fill(workbook, workbook.AddSheet("Other"), {{{0, 0}, Constant(7.0)}});
    const fs::path file = FFolder / "recalc.xls";
    SaveXlsFile(file, workbook);

    // Comma-separated, UTF-8, the first sheet.
    const Outcome outcome = Office("--convert-to 'csv:Text - txt - csv (StarCalc):44,34,76' --outdir " +
                                   Quoted(FFolder) + " " + Quoted(file));
    ASSERT_TRUE(fs::exists(FFolder / "recalc.csv")) << outcome.output;
    std::istringstream csv(ReadAll(FFolder / "recalc.csv"));
    std::vector<std::string> firstColumn;
    for (std::string line; std::getline(csv, line);)
        firstColumn.push_back(line.substr(0, line.find(',')));
    // Fatal, since the loop below indexes one line for each formula after the one for A1.
    ASSERT_GE(firstColumn.size(), formulas.size() + 1);
    EXPECT_EQ(firstColumn[0], "10");
    for (std::size_t i = 0; i < formulas.size(); ++i)
        EXPECT_EQ(firstColumn[i + 1], formulas[i].second) << formulas[i].first;
}

// A script writes one formula for each function xlwt knows, and a list of their rows and names.
// Our reader must then give each formula back under the listed name.
TEST_F(XlsExternalCheck, ReadsEveryFunctionPython3XlwtWrites)
{
    if (!fs::exists(kPython) || RunCommand(std::string(kPython) + " -c 'import xlwt'").status != 0)
        GTEST_SKIP() << "python3-xlwt is not installed";
    const fs::path file = FFolder / "functions.xls";
    const fs::path written = FFolder / "functions.tsv";
    const Outcome outcome =
        RunCommand(std::string(kPython) + " " + Quoted(fs::path(XLS_TEST_DIR) / "xlwt_functions.py") + " " +
                   Quoted(file) + " " + Quoted(written));
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    const WorkbookData workbook = LoadXlsFile(file);
    std::istringstream list(ReadAll(written));
    std::size_t functions = 0;
    for (std::string line; std::getline(list, line);) {
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const std::uint32_t row = static_cast<std::uint32_t>(std::stoul(line.substr(0, tab)));
        const std::string name = line.substr(tab + 1);
        const Cell cell = workbook.CellAt(0, {row, 0});
        // Just the start of the formula is compared, because the arguments differ from function to
        // function and the list holds no more than the name.
        EXPECT_EQ(cell.formula.rfind("=" + name + "(", 0), 0u) << name << " read as '" << cell.formula << "'";
        // xlwt stores no results: each formula is to be calculated when the workbook opens.
        const StoredCell* stored = workbook.sheets[0].cells.Find({row, 0});
        // Fatal, because a cell that is absent or of another kind has no formula index to look up.
        ASSERT_TRUE(stored && stored->kind == CellKind::Formula) << name;
        EXPECT_TRUE(workbook.formulas[stored->FormulaIndex()].needsCalculation) << name;
        ++functions;
    }
    // Without this floor an empty or shortened list would pass, as the loop would have little or
    // nothing to check.
    EXPECT_GE(functions, 240u) << "xlwt wrote fewer functions than it knows: " << outcome.output;
}

TEST_F(XlsExternalCheck, ReadsAWorkbookLibreOfficeWrote)
{
    if (!fs::exists(kOffice))
        GTEST_SKIP() << "LibreOffice is not installed";
    // A flat OpenDocument spreadsheet: numbers in runs (written as MULRK), text, a Boolean,
    // formulas copied down a column (a shared formula), a 3-D reference, formatted blanks
    // (MULBLANK), a bold coloured font on a filled cell, a column width and a row height; a newer
    // function (a NAME), an add-in one (an EXTERNNAME), an array constant, IF's and CHOOSE's jumps.
    const std::string fods = R"fods(<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0" xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0" xmlns:of="urn:oasis:names:tc:opendocument:xmlns:of:1.2" office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:automatic-styles>
<style:style style:name="co1" style:family="table-column"><style:table-column-properties style:column-width="1.5in"/></style:style>
<style:style style:name="ro1" style:family="table-row"><style:table-row-properties style:row-height="0.5in" style:use-optimal-row-height="false"/></style:style>
<style:style style:name="ce1" style:family="table-cell"><style:table-cell-properties fo:background-color="#ff0000"/><style:text-properties fo:font-weight="bold" fo:color="#0000ff" fo:font-size="14pt" style:font-name="Courier New" fo:font-family="Courier New"/></style:style>
</office:automatic-styles>
<office:body><office:spreadsheet>
<table:table table:name="Valeurs">
<table:table-column table:style-name="co1"/><table:table-column table:number-columns-repeated="3"/>
<table:table-row table:style-name="ro1"><table:table-cell office:value-type="float" office:value="10"/><table:table-cell office:value-type="string"><text:p>h&#233;llo w&#246;rld</text:p></table:table-cell><table:table-cell table:style-name="ce1" office:value-type="float" office:value="2.5"/><table:table-cell office:value-type="boolean" office:boolean-value="true"/></table:table-row>
<table:table-row><table:table-cell office:value-type="float" office:value="1"/><table:table-cell table:formula="of:=[.A2]*2" office:value-type="float" office:value="2"/><table:table-cell table:formula="of:=[.A1]+10" office:value-type="float" office:value="20"/><table:table-cell office:value-type="float" office:value="0.1"/></table:table-row>
<table:table-row><table:table-cell office:value-type="float" office:value="2"/><table:table-cell table:formula="of:=[.A3]*2" office:value-type="float" office:value="4"/><table:table-cell table:formula="of:=SUM([.A1:.A5])" office:value-type="float" office:value="20"/><table:table-cell table:formula="of:=1/0" office:value-type="float" office:value="0"/></table:table-row>
<table:table-row><table:table-cell office:value-type="float" office:value="3"/><table:table-cell table:formula="of:=[.A4]*2" office:value-type="float" office:value="6"/><table:table-cell table:style-name="ce1"/><table:table-cell table:style-name="ce1"/></table:table-row>
<table:table-row><table:table-cell office:value-type="float" office:value="4"/><table:table-cell table:formula="of:=[.A5]*2" office:value-type="float" office:value="8"/><table:table-cell table:formula="of:=[$Other.A1]+1" office:value-type="float" office:value="8"/><table:table-cell office:value-type="float" office:value="123456789.125"/></table:table-row>
<table:table-row><table:table-cell table:formula="of:=IFERROR(1/0;5)" office:value-type="float" office:value="5"/><table:table-cell table:formula="of:=EDATE(1;1)" office:value-type="float" office:value="32"/><table:table-cell table:formula="of:=SUM({1;2|3;4})" office:value-type="float" office:value="10"/><table:table-cell table:formula="of:=IF([.A1]&gt;5;CHOOSE(2;1;2);3)" office:value-type="float" office:value="2"/></table:table-row>
</table:table>
<table:table table:name="Other"><table:table-row><table:table-cell office:value-type="float" office:value="7"/></table:table-row></table:table>
</office:spreadsheet></office:body></office:document>
)fods";
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // LibreOffice opens it.
    std::ofstream(FFolder / "written.fods") << fods;
    const Outcome outcome =
        Office("--convert-to xls --outdir " + Quoted(FFolder) + " " + Quoted(FFolder / "written.fods"));
    ASSERT_TRUE(fs::exists(FFolder / "written.xls")) << outcome.output;

    const WorkbookData workbook = LoadXlsFile(FFolder / "written.xls");
    ASSERT_EQ(workbook.sheets.size(), 2u);
    EXPECT_EQ(workbook.sheets[0].name, "Valeurs");
    EXPECT_EQ(workbook.sheets[1].name, "Other");
    const test::CellMap cells = test::CellsOf(workbook, 0);
    // Formulas are expected in the model's spelling, not the source's: {1;2|3;4} becomes {1,2;3,4}
    // and [$Other.A1] becomes Other!A1. The source gives 1/0 the value 0, so the error expected
    // here is LibreOffice's own result.
    const std::vector<std::pair<CellAddress, Cell>> expected = {
        {{0, 0}, Constant(10.0)},
        {{0, 1}, Constant(std::string("h\xC3\xA9llo w\xC3\xB6rld"))},
        {{0, 3}, Constant(true)},
        {{1, 0}, Constant(1.0)},
        {{1, 1}, Formula("=A2*2", 2.0)},
        {{1, 2}, Formula("=A1+10", 20.0)},
        {{1, 3}, Constant(0.1)},
        {{2, 1}, Formula("=A3*2", 4.0)},
        {{2, 2}, Formula("=SUM(A1:A5)", 20.0)},
        {{2, 3}, Formula("=1/0", CellError::Div0)},
        {{3, 1}, Formula("=A4*2", 6.0)},
        {{4, 1}, Formula("=A5*2", 8.0)},
        {{4, 2}, Formula("=Other!A1+1", 8.0)},
        {{4, 3}, Constant(123456789.125)},
        {{5, 0}, Formula("=IFERROR(1/0,5)", 5.0)},
        {{5, 1}, Formula("=EDATE(1,1)", 32.0)},
        {{5, 2}, Formula("=SUM({1,2;3,4})", 10.0)},
        {{5, 3}, Formula("=IF(A1>5,CHOOSE(2,1,2),3)", 2.0)},
    };
    for (const auto& [address, cell] : expected) {
        // Fatal, because at() below would throw for an absent cell and hide which address was
        // missing.
        ASSERT_TRUE(cells.count(address)) << address.row << "," << address.column;
        EXPECT_EQ(cells.at(address).value, cell.value) << address.row << "," << address.column;
        EXPECT_EQ(cells.at(address).formula, cell.formula) << address.row << "," << address.column;
    }
    EXPECT_EQ(workbook.CellAt(1, {0, 0}).value, CellValue(7.0));

    // The source writes colours as red, green, blue and the model keeps red lowest: the font's
    // #0000ff is 0xFF0000 here and the fill's #ff0000 is 0x0000FF.
    const test::ShownFormat styled{Font{"Courier New", 14.0, true, false, 0xFF0000}, true, 0x0000FF};
    // The first of these cells has a number and the other two are blank, so the style has to
    // survive both with and without a value.
    for (const CellAddress address : {CellAddress{0, 2}, CellAddress{3, 2}, CellAddress{3, 3}})
        EXPECT_EQ(test::Shown(workbook, cells.at(address)), styled) << address.row << "," << address.column;
    EXPECT_FALSE(test::Shown(workbook, cells.at({0, 0})).hasInterior);
    EXPECT_FALSE(test::Shown(workbook, cells.at({0, 0})).font.bold);
    // 1.5 inches are 144 pixels, about 19 digits, as LibreOffice measures its own default font's
    // digits; 0.5 inches are 36 points exactly.
    EXPECT_NEAR(workbook.sheets[0].columnWidths.at(0), 19.0, 1.5);
    // The neighbouring column has no width of its own in the source, so it must stay near the
    // default instead of taking over that of the first.
    EXPECT_LT(workbook.sheets[0].columnWidths.at(1), 12.0);
    EXPECT_DOUBLE_EQ(workbook.sheets[0].rowHeights.at(0), 36.0);

    // What we read from LibreOffice's file we write and read back unchanged.
    const WorkbookData again = ReadXls(WriteXls(workbook));
    ASSERT_EQ(again.sheets.size(), workbook.sheets.size());
    for (std::size_t i = 0; i < workbook.sheets.size(); ++i) {
        EXPECT_EQ(test::CellsOf(again, i), test::CellsOf(workbook, i)) << i;
        EXPECT_EQ(again.sheets[i].columnWidths, workbook.sheets[i].columnWidths) << i;
        EXPECT_EQ(again.sheets[i].rowHeights, workbook.sheets[i].rowHeights) << i;
    }
    // The lists are compared whole, so writing and reading may not add, drop or reorder a font or
    // a format, even one that no cell uses.
    EXPECT_EQ(again.fonts, workbook.fonts);
    EXPECT_EQ(again.formats, workbook.formats);
}

} // namespace
} // namespace wbs::test
