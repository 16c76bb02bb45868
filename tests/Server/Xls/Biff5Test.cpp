// Excel 5.0/95 workbooks (BIFF5), made here by a small generator of their records: read with their
// code page's texts, formats, fills, hidden sheets and the date system, their formulas, defined
// names and shared formulas decoded and recalculated as LibreOffice calculates them (what refers
// to another workbook keeping its result, named as dropped), written back as Excel 97-2003;
// python3-xlrd reads the generated files too, which checks the generator itself.

#include "Server/Model/WorkbookDocument.h"
#include "Server/Workbook/CellText.h"
#include "Server/Xls/Biff5Reader.h"
#include "Server/Xls/ByteOrder.h"
#include "Server/Xls/CompoundFile.h"
#include "Server/Xls/XlsFile.h"
#include "tests/Server/Xls/Biff5Builder.h"
#include "tests/Server/Xls/OfficeShows.h"
#include "tests/Server/Xlsx/PackageTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <sstream>

namespace wbs::test {
namespace {

namespace fs = std::filesystem;

const std::string kNotRead = "dropped formulas and names of the Excel 5.0/95 file in forms not read (array formulas, "
                             "tables, built-in names, another sheet's own names; their cells keep their results)";

std::vector<Biff5Sheet> SampleSheets()
{
    return {
        {"Hidden", true, [](Biff5Stream& aStream) { aStream.Number(0, 0, 1.0); }},
        {"Donn\xE9"
         "es",
         false,
         [](Biff5Stream& aStream) {
             aStream.Label(0, 0, "caf\xE9 \x80");
             aStream.Number(0, 1, 1234.5, 16);
             aStream.Number(0, 2, 45306.0, 17);
             aStream.BoolErr(1, 0, 1, false);
             aStream.BoolErr(1, 1, 0x07, true);
             aStream.BoolErr(1, 2, 0x2B, true);
             aStream.Formula(2, 0, 42.0);
             aStream.Formula(2, 1, std::nullopt, "r\xE9sultat");
         }},
    };
}

TEST(Biff5, ReadsTextsInTheirCodePageWithFormatsSheetsAndTheFormulasResults)
{
    const WorkbookData read = ReadXls(Biff5File(1252, true, SampleSheets()));
    ASSERT_EQ(read.sheets.size(), 2u);
    EXPECT_TRUE(read.sheets[0].hidden);
    EXPECT_EQ(read.sheets[1].name, "Donn\xC3\xA9"
                                   "es");
    EXPECT_TRUE(read.date1904);
    EXPECT_EQ(read.CellAt(1, {0, 0}).value, CellValue(std::string("caf\xC3\xA9 \xE2\x82\xAC")));
    const Cell weight = read.CellAt(1, {0, 1});
    EXPECT_EQ(weight.value, CellValue(1234.5));
    EXPECT_EQ(read.formats.at(weight.format).numberFormat, "#,##0.000 \"kg\"");
    EXPECT_TRUE(read.formats.at(weight.format).hasInterior);
    EXPECT_EQ(read.formats.at(weight.format).interiorColor, 0x0000FFu) << "palette entry 10 is red";
    EXPECT_EQ(read.formats.at(read.CellAt(1, {0, 2}).format).numberFormat, "m/d/yyyy");
    EXPECT_EQ(read.CellAt(1, {1, 0}).value, CellValue(true));
    EXPECT_EQ(read.CellAt(1, {1, 1}).value, CellValue(CellError::Div0));
    EXPECT_EQ(read.CellAt(1, {1, 2}).value, CellValue(CellError::NA));
    EXPECT_EQ(read.CellAt(1, {2, 0}).value, CellValue(42.0));
    EXPECT_EQ(read.CellAt(1, {2, 1}).value, CellValue(std::string("r\xC3\xA9sultat")));
    EXPECT_EQ(read.CellAt(1, {2, 0}).formula, "=2") << "the tokens decoded; the file's result kept until calculated";
    EXPECT_TRUE(read.dropped.Empty());
}

// Cell (B), area and 3-D (C) references with their relative and absolute parts, texts in the code
// page, numbers, operators, functions of a fixed and a varying number of arguments, SUM's short
// form: each formula's text, its value recalculated by us beside LibreOffice's (the file's cached
// results are wrong on purpose); a formula calling a name the file lacks keeps its result.
TEST(Biff5, FormulasReadAsTheirTreesAndRecalculateAsLibreOfficeCalculatesThem)
{
    using namespace std::string_literals;
    const std::string a1 = "\x44\x00\xC0\x00"s, a2 = "\x44\x01\xC0\x00"s;               // tRef, relative row and column
    const std::string other = "\xFE\xFF"s + std::string(8, '\0') + "\x01\x00\x01\x00"s; // -2: the second sheet
    struct Case {
        std::uint16_t row, column;
        std::string tokens;
        std::string text;
    };
    const std::vector<Case> cases = {
        {0, 1, a1 + "\x1E\x02\x00\x05"s + "\x5A"s + other + "\x00\x00\x00\x03"s, "=A1*2+Other!$A$1"},
        {1, 1, "\x25\x00\xC0\x02\xC0\x00\x00\x42\x01\x04\x00"s, "=SUM(A1:A3)"},
        {2, 1, a1 + "\x1E\x05\x00\x0D\x17\x04gro\xDF\x17\x05small\x42\x03\x01\x00\x17\x01!\x08"s,
         "=IF(A1>5,\"gro\xC3\x9F\",\"small\")&\"!\""},
        {3, 1,
         "\x3B"s + other + "\x00\xC0\x01\xC0\x00\x00\x19\x10\x00\x00\x1F"s + "\x00\x00\x00\x00\x00\x00\x0C\xC0"s +
             "\x41\x18\x00\x03"s,
         "=SUM(Other!A1:A2)+ABS(-3.5)"},
        {0, 2, "\x25\x00\x00\x02\x00\x00\x00\x42\x01\x05\x00"s + a1 + a2 + "\x1E\x07\x00\x42\x03\x07\x00\x04"s,
         "=AVERAGE($A$1:$A$3)-MAX(A1,A2,7)"},
        {1, 2, a1 + a2 + "\x0E"s, "=A1<>A2"},
        {2, 2, a2 + "\x1E\x00\x00\x06"s, "=A2/0"},
    };
    const std::vector<Biff5Sheet> sheets = {
        {"Data", false,
         [&](Biff5Stream& aStream) {
             for (std::uint16_t row = 0; row < 3; ++row)
                 aStream.Number(row, 0, 10.0 * (row + 1));
             for (const Case& formula : cases)
                 aStream.Formula(formula.row, formula.column, -1.0, {}, formula.tokens);
             aStream.Formula(3, 2, 99.0, {}, "\x23\x01\x00"s + std::string(12, '\0')); // tName of no NAME
         }},
        {"Other", false,
         [](Biff5Stream& aStream) {
             aStream.Number(0, 0, 7.0);
             aStream.Number(1, 0, 8.0);
         }},
    };
    const std::string file = Biff5File(1252, false, sheets);
    WorkbookData read = ReadXls(file);
    for (const Case& formula : cases)
        EXPECT_EQ(read.CellAt(0, {formula.row, formula.column}).formula, formula.text) << formula.text;
    EXPECT_EQ(read.CellAt(0, {3, 2}).value, CellValue(99.0)) << "a missing name's formula keeps its cached result";
    EXPECT_EQ(read.dropped.Lines(), std::vector<std::string>{kNotRead});

    // Ours: the inputs entered again, which recalculates what depends on them.
    WorkbookDocument document(std::move(read), "book");
    for (std::uint16_t row = 0; row < 3; ++row)
        document.Enter(0, {row, 0}, CellInput{10.0 * (row + 1), {}});
    document.Enter(1, {0, 0}, CellInput{7.0, {}});
    std::vector<std::string> ours;
    for (const Case& formula : cases)
        ours.push_back(DisplayText(document.Value(0, {formula.row, formula.column})));
    EXPECT_EQ(ours, (std::vector<std::string>{"27", "60", "gro\xC3\x9F!", "18.5", "0", "TRUE", "#DIV/0!"}));

    if (!test::HasOffice())
        GTEST_SKIP() << "LibreOffice is not installed, or this is Windows, which cannot start the host's";
    const std::vector<std::vector<std::string>> shown = OfficeShows(file, "formulas");
    std::vector<std::string> theirs;
    for (const Case& formula : cases)
        theirs.push_back(formula.row < shown.size() && formula.column < shown[formula.row].size()
                             ? shown[formula.row][formula.column]
                             : "?");
    // LibreOffice shows a Boolean in the General format as 1 or 0.
    std::ranges::replace(ours, std::string("TRUE"), std::string("1"));
    std::ranges::replace(ours, std::string("FALSE"), std::string("0"));
    EXPECT_EQ(ours, theirs);
}

using namespace std::string_literals;

std::string Int(std::uint16_t aValue)
{
    std::string tokens("\x1E");
    PutU16(tokens, aValue);
    return tokens;
}

std::string Num(double aValue)
{
    std::string tokens("\x1F");
    PutF64(tokens, aValue);
    return tokens;
}

// tName, then tNameX of this workbook (a negative EXTERNSHEET index) or of an EXTERNSHEET record.
std::string NameToken(std::uint16_t aNumber)
{
    std::string tokens("\x43");
    PutU16(tokens, aNumber);
    return tokens + std::string(12, '\0');
}

std::string NameXToken(std::int16_t anExternSheet, std::uint16_t aNumber)
{
    std::string tokens("\x59");
    PutU16(tokens, static_cast<std::uint16_t>(anExternSheet));
    tokens.append(8, '\0');
    PutU16(tokens, aNumber);
    return tokens + std::string(12, '\0');
}

// A 3-D reference (tRef3d, tArea3d) through an EXTERNSHEET index, of one sheet by its place.
std::string Ref3d(std::int16_t anExternSheet, std::uint16_t aSheet, std::uint16_t aRowField, std::uint8_t aColumn)
{
    std::string tokens("\x5A");
    PutU16(tokens, static_cast<std::uint16_t>(anExternSheet));
    tokens.append(8, '\0');
    PutU16(tokens, aSheet);
    PutU16(tokens, aSheet);
    PutU16(tokens, aRowField);
    PutU8(tokens, aColumn);
    return tokens;
}

std::string Area3d(std::int16_t anExternSheet, std::uint16_t aSheet, std::uint16_t aFirstRow, std::uint16_t aLastRow,
                   std::uint8_t aFirstColumn, std::uint8_t aLastColumn)
{
    std::string tokens("\x3B");
    PutU16(tokens, static_cast<std::uint16_t>(anExternSheet));
    tokens.append(8, '\0');
    PutU16(tokens, aSheet);
    PutU16(tokens, aSheet);
    PutU16(tokens, aFirstRow);
    PutU16(tokens, aLastRow);
    PutU8(tokens, aFirstColumn);
    PutU8(tokens, aLastColumn);
    return tokens;
}

const std::string kRefA1 = "\x44\x00\xC0\x00"s; // tRef A1, relative
const std::string kMultiply = "\x05"s;
const std::string kSumOfOne = "\x19\x10\x00\x00"s;

// The names of a workbook with sheets Data and Other (EXTERNSHEET 1 and 2), another workbook's
// sheet (3) and the add-in functions (4), by NAME number.
std::string NameRecords()
{
    std::string records = Biff5ExternSheet('\x01', "\x01Prices.xls\x03Sheet1"s) + Biff5ExternSheet('\x3A', "");
    std::string edate(6, '\0');
    PutU8(edate, 5);
    records += Biff5Record(0x0023, edate + "EDATE" + "\x02\x00\x1C\x17"s);
    records += Biff5Name("Rate", Num(0.5));                                                 // 1
    records += Biff5Name("Amounts", Area3d(-1, 0, 0, 2, 0, 0));                             // 2: Data!$A$1:$A$3
    records += Biff5Name("Twice", NameToken(2).replace(0, 1, "\x23") + kSumOfOne + Int(2) + kMultiply); // 3
    records += Biff5Name("Local", Int(5), 1);                         // 4: Data's own, through its EXTERNSHEET
    records += Biff5Name("Local", Int(7), 0, 2);                      // 5: Other's own, by its place
    records += Biff5Name("Rate", Int(100), 0, 2);                     // 6: Other's own Rate hides the workbook's
    records += Biff5Name("\x06"s, Area3d(-1, 0, 0, 2, 0, 1), 1, 1, 0x0020); // 7: Data's Print_Area
    records += Biff5Name("Prices", Ref3d(3, 0, 0, 1));                // 8: another workbook's cell
    records += Biff5Name("Dear", NameToken(8) + Int(2) + kMultiply); // 9: calls a name left out
    records += Biff5Name("Bad Name", Int(1));                         // 10: no formula can type it
    return records;
}

struct NamedFormula {
    std::uint32_t sheet;
    std::uint16_t row;
    std::string tokens;
    std::string text; // empty: the file's result kept
};

const std::vector<NamedFormula>& NamedFormulas()
{
    static const std::vector<NamedFormula> formulas = {
        {0, 0, kRefA1 + NameToken(1) + kMultiply, "=A1*Rate"},
        {0, 1, NameToken(2).replace(0, 1, "\x23") + kSumOfOne, "=SUM(Amounts)"},
        {0, 2, NameToken(3), "=Twice"},
        {0, 3, NameToken(4) + Int(2) + kMultiply, "=Local*2"},
        {0, 4, NameXToken(-1, 1), "=Rate"},
        {0, 5, NameXToken(4, 1) + kRefA1 + Int(1) + "\x42\x03\xFF\x00"s, "=EDATE(A1,1)"},
        {0, 6, NameToken(8), ""},                        // another workbook's cell, through a name
        {0, 7, Ref3d(3, 0, 0, 1), ""},                   // another workbook's cell
        {0, 8, NameToken(9), ""},                        // a name calling one left out
        {0, 9, NameToken(7).replace(0, 1, "\x23") + kSumOfOne, ""}, // a built-in name
        {0, 10, NameToken(5), ""},                       // Other's own name: no text says it in Data
        {0, 11, NameXToken(3, 1), ""},                   // another workbook's name
        {1, 0, NameToken(6), "=Rate"},                   // Other's own Rate
        {1, 1, NameToken(1), ""},                        // the workbook's Rate, which Other's own hides
        {1, 2, NameToken(5), "=Local"},
        {1, 3, "\x3A\xFF\xFF"s + std::string(8, '\0') + "\xFF\xFF\xFF\xFF\x00\x00\x00"s, "=#REF!$A$1"}, // a deleted sheet
    };
    return formulas;
}

std::string NamesFile()
{
    const auto cells = [](std::uint32_t aSheet) {
        return [aSheet](Biff5Stream& aStream) {
            for (std::uint16_t row = 0; row < 3; ++row)
                aStream.Number(row, 0, (aSheet == 0 ? 10.0 : 1.0) * (row + 1));
            for (const NamedFormula& formula : NamedFormulas())
                if (formula.sheet == aSheet)
                    aStream.Formula(formula.row, 1, 90.0 + formula.row, {}, formula.tokens);
        };
    };
    return Biff5File(1252, false, {{"Data", false, cells(0)}, {"Other", false, cells(1)}}, NameRecords());
}

TEST(Biff5, DefinedNamesAreTheWorkbooksAndTheirFormulasRecalculate)
{
    const std::string file = NamesFile();
    WorkbookData read = ReadXls(file);
    EXPECT_EQ(read.names, (std::vector<DefinedName>{
                              {"Rate", "=0.5", std::nullopt, false},
                              {"Amounts", "=Data!$A$1:$A$3", std::nullopt, false},
                              {"Twice", "=SUM(Amounts)*2", std::nullopt, false},
                              {"Local", "=5", 0u, false},
                              {"Local", "=7", 1u, false},
                              {"Rate", "=100", 1u, false},
                          }));
    for (const NamedFormula& formula : NamedFormulas()) {
        const Cell cell = read.CellAt(formula.sheet, {formula.row, 1});
        EXPECT_EQ(cell.formula, formula.text) << formula.sheet << "," << formula.row;
        if (formula.text.empty()) {
            EXPECT_EQ(cell.value, CellValue(90.0 + formula.row)) << "the file's result kept";
        }
    }
    EXPECT_EQ(read.dropped.Lines(),
              (std::vector<std::string>{"dropped formulas and names of the Excel 5.0/95 file referring to other "
                                        "workbooks (their cells keep their results)",
                                        kNotRead}));

    // Saved as Excel 97-2003, the names and formulas read back the same.
    const WorkbookData again = ReadXls(WriteXls(read));
    EXPECT_EQ(again.names, read.names);
    for (const NamedFormula& formula : NamedFormulas())
        if (!formula.text.empty()) {
            EXPECT_EQ(again.CellAt(formula.sheet, {formula.row, 1}).formula, formula.text);
        }

    WorkbookDocument document(std::move(read), "book");
    document.CalculateFull();
    std::vector<std::string> ours;
    for (const NamedFormula& formula : NamedFormulas())
        if (!formula.text.empty())
            ours.push_back(DisplayText(document.Value(formula.sheet, {formula.row, 1})));
    EXPECT_EQ(ours, (std::vector<std::string>{"5", "60", "120", "10", "0.5", "41", "100", "7", "#REF!"}));

    if (!test::HasOffice())
        GTEST_SKIP() << "LibreOffice is not installed, or this is Windows, which cannot start the host's";
    const std::vector<std::vector<std::string>> shown = OfficeShows(file, "names");
    // The first sheet's, which LibreOffice converts, but for the add-in's EDATE, which LibreOffice
    // reads from an Excel 5.0/95 file as #NAME?.
    std::vector<std::string> theirs;
    for (const NamedFormula& formula : NamedFormulas())
        if (!formula.text.empty() && formula.sheet == 0)
            theirs.push_back(formula.row < shown.size() && shown[formula.row].size() > 1 ? shown[formula.row][1] : "?");
    ours.resize(theirs.size());
    ours.erase(ours.begin() + 5);
    theirs.erase(theirs.begin() + 5);
    EXPECT_EQ(ours, theirs);
}

// =A1+A2*$A$1+SUM(A1:A2)-Other!$A$1 at B2, shared by B2:B4 (BIFF5's relative rows: 14 bits with the
// flags above, a negative distance kept in them), and a cell naming a formula the file lacks.
std::string SharedFile()
{
    const std::string above = "\x2C\xFF\xFF\xFF"s;   // tRefN one row up, one column left
    const std::string beside = "\x2C\x00\xC0\xFF"s;  // tRefN this row, one column left
    const std::string corner = "\x24\x00\x00\x00"s;  // tRef $A$1
    const std::string area = "\x2D\xFF\xFF\x00\xC0\xFF\xFF"s; // tAreaN from one row up to this row
    const std::string tokens = above + beside + corner + kMultiply + "\x03"s + area + kSumOfOne + "\x03"s +
                               Ref3d(-2, 1, 0, 0) + "\x04"s;
    const auto shared = [tokens](Biff5Stream& aStream) {
        std::string sharedPart("\x01");
        PutU16(sharedPart, 1);
        PutU16(sharedPart, 1);
        for (std::uint16_t row = 0; row < 4; ++row)
            aStream.Number(row, 0, row + 1.0);
        for (std::uint16_t row = 1; row < 4; ++row) {
            aStream.Formula(row, 1, 0.0, {}, sharedPart);
            if (row == 1) {
                std::string body;
                PutU16(body, 1);
                PutU16(body, 3);
                PutU8(body, 1);
                PutU8(body, 1);
                PutU16(body, 0);
                PutU16(body, static_cast<std::uint16_t>(tokens.size()));
                aStream.Record(0x04BC, body + tokens);
            }
        }
        aStream.Formula(0, 2, 93.0, {}, "\x01\x00\x00\x02\x00"s); // an array formula's part, with no ARRAY
    };
    return Biff5File(1252, false,
                     {{"Data", false, shared}, {"Other", false, [](Biff5Stream& aStream) {
                           for (std::uint16_t row = 0; row < 3; ++row)
                               aStream.Number(row, 0, 10.0 * (row + 1));
                       }}});
}

TEST(Biff5, SharedFormulasBecomeEachCellsOwnAndRecalculate)
{
    const std::string file = SharedFile();
    WorkbookData read = ReadXls(file);
    const std::vector<std::string> texts = {"=A1+A2*$A$1+SUM(A1:A2)-Other!$A$1",
                                            "=A2+A3*$A$1+SUM(A2:A3)-Other!$A$1",
                                            "=A3+A4*$A$1+SUM(A3:A4)-Other!$A$1"};
    for (std::uint16_t row = 1; row < 4; ++row)
        EXPECT_EQ(read.CellAt(0, {row, 1}).formula, texts[row - 1u]);
    EXPECT_EQ(read.CellAt(0, {0, 2}).formula, "");
    EXPECT_EQ(read.CellAt(0, {0, 2}).value, CellValue(93.0));
    EXPECT_EQ(read.dropped.Lines(), (std::vector<std::string>{kNotRead}));
    const WorkbookData again = ReadXls(WriteXls(read));
    for (std::uint16_t row = 1; row < 4; ++row)
        EXPECT_EQ(again.CellAt(0, {row, 1}).formula, texts[row - 1u]) << "written back as each cell's own";

    WorkbookDocument document(std::move(read), "book");
    document.CalculateFull();
    std::vector<std::string> ours;
    for (std::uint16_t row = 1; row < 4; ++row)
        ours.push_back(DisplayText(document.Value(0, {row, 1})));
    EXPECT_EQ(ours, (std::vector<std::string>{"-4", "0", "4"}));

    if (!test::HasOffice())
        GTEST_SKIP() << "LibreOffice is not installed, or this is Windows, which cannot start the host's";
    const std::vector<std::vector<std::string>> shown = OfficeShows(file, "shared");
    std::vector<std::string> theirs;
    for (std::size_t row = 1; row < 4; ++row)
        theirs.push_back(row < shown.size() && shown[row].size() > 1 ? shown[row][1] : "?");
    EXPECT_EQ(ours, theirs);
}

TEST(Biff5, RelativeRowsWrapAtTheSheetsRows)
{
    // A shared formula's tRefN one column left, its 14-bit row a distance modulo the sheet's
    // 16,384 rows: from row 10,001, +8,191 is 8,193 rows up; from row 101, -8,192 is 8,192 down.
    struct Case {
        std::uint16_t row;
        std::uint16_t rowField; // the relative flags above the distance
        const char* text;
    };
    const Case cases[] = {
        {10000, 0xDFFF, "=A1808"},
        {100, 0xE000, "=A8293"},
        {5, 0xFFFF, "=A5"},
        {0, 0xFFFF, "=A16384"},
        {3, 0xC002, "=A6"},
    };
    const auto sheet = [&](Biff5Stream& aStream) {
        for (const Case& c : cases) {
            std::string sharedPart("\x01");
            PutU16(sharedPart, c.row);
            PutU16(sharedPart, 1);
            aStream.Formula(c.row, 1, 0.0, {}, sharedPart);
            std::string tokens("\x2C");
            PutU16(tokens, c.rowField);
            PutU8(tokens, 0xFF);
            std::string body;
            PutU16(body, c.row);
            PutU16(body, c.row);
            PutU8(body, 1);
            PutU8(body, 1);
            PutU16(body, 0);
            PutU16(body, static_cast<std::uint16_t>(tokens.size()));
            aStream.Record(0x04BC, body + tokens);
        }
    };
    const WorkbookData read = ReadXls(Biff5File(1252, false, {{"Data", false, sheet}}));
    for (const Case& c : cases)
        EXPECT_EQ(read.CellAt(0, {c.row, 1}).formula, c.text) << c.row;
}

TEST(Biff5, ReadsTheTextsOfAnotherCodePage)
{
    const WorkbookData read = ReadXls(Biff5File(1251, false, {{"Sheet", false, [](Biff5Stream& aStream) {
                                                                   aStream.Label(0, 0, "\xCF\xF0\xE8\xE2\xE5\xF2");
                                                               }}}));
    EXPECT_EQ(read.CellAt(0, {0, 0}).value, CellValue(std::string("\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82")));
    EXPECT_FALSE(read.date1904);
}

TEST(Biff5, IsWrittenBackAsExcel97To2003)
{
    const WorkbookData read = ReadXls(Biff5File(1252, false, SampleSheets()));
    const std::string written = WriteXls(read);
    EXPECT_FALSE(xls::IsBiff5Stream(xls::ReadWorkbookStream(written)));
    const WorkbookData again = ReadXls(written);
    for (const CellAddress cell : {CellAddress{0, 0}, CellAddress{0, 1}, CellAddress{1, 1}, CellAddress{2, 1}})
        EXPECT_EQ(again.CellAt(1, cell).value, read.CellAt(1, cell).value) << cell.row << "," << cell.column;
    EXPECT_TRUE(again.sheets[0].hidden);
}

TEST(Biff5, EveryTruncationIsRefusedWhole)
{
    // Streams cut anywhere, in a container that holds them as they are: each is refused (or, cut
    // in the padding the container adds, read whole); nothing else escapes the reader.
    for (const auto& [name, file] : {std::pair{"cells", Biff5File(1252, false, SampleSheets())},
                                     std::pair{"names", NamesFile()}, std::pair{"shared formulas", SharedFile()}}) {
        const std::string stream = xls::ReadWorkbookStream(file);
        const std::size_t end = stream.rfind(std::string("\x0A\x00\x00\x00", 4)) + 4;
        std::size_t refused = 0;
        for (std::size_t cut = 8; cut < end; ++cut) {
            try {
                ReadXls(xls::WriteWorkbookCompoundFile(stream.substr(0, cut) + std::string(4096, '\xFF')));
            } catch (const FileError&) {
                ++refused;
            }
        }
        EXPECT_EQ(refused, end - 8) << name;
    }
}

TEST(Biff5, XlrdReadsTheGeneratedFiles)
{
    if (!fs::exists(test::kPython) || test::RunCommand(std::string(test::kPython) + " -c 'import xlrd'").status != 0)
        GTEST_SKIP() << "python3-xlrd is not installed";
    const fs::path file = fs::temp_directory_path() / ("biff5-" + std::to_string(::getpid()) + ".xls");
    test::WriteAll(file, Biff5File(1252, false, SampleSheets()));
    const fs::path script = file.string() + ".py";
    test::WriteAll(script, R"py(
import sys, xlrd
book = xlrd.open_workbook(sys.argv[1])
print("biff", book.biff_version)
sheet = book.sheet_by_index(1)
print("name", sheet.name)
print("cells", sheet.cell_value(0, 0), sheet.cell_value(0, 1), sheet.cell_value(2, 0), sheet.cell_value(2, 1))
)py");
    const test::Outcome outcome =
        test::RunCommand(std::string(test::kPython) + " " + test::Quoted(script) + " " + test::Quoted(file));
    fs::remove(file);
    fs::remove(script);
    ASSERT_EQ(outcome.status, 0) << outcome.output;
    EXPECT_TRUE(outcome.output.find("biff 50") != std::string::npos ||
                outcome.output.find("biff 70") != std::string::npos)
        << "BIFF5 (Excel 5.0) or BIFF7 (Excel 95), which share the format:\n"
        << outcome.output;
    EXPECT_NE(outcome.output.find("name Donn\xC3\xA9"
                                  "es"),
              std::string::npos)
        << outcome.output;
    EXPECT_NE(outcome.output.find("cells caf\xC3\xA9 \xE2\x82\xAC 1234.5 42.0 r\xC3\xA9sultat"), std::string::npos)
        << outcome.output;
}

} // namespace
} // namespace wbs::test
