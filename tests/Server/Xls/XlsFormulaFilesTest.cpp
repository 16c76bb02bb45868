// Formulas in files other programs write: shared formulas over ranges (their 3-D references
// included), newer and add-in functions as names, names the model keeps or does not and the
// sheets they belong to (beside LibreOffice and python3-xlrd), formulas without a cached result,
// and tokens nested deeper than any typed formula.

#include "Server/Model/WorkbookDocument.h"
#include "Server/Workbook/CellText.h"
#include "Server/Xls/XlsFile.h"
#include "tests/Server/Xls/BiffBuilder.h"
#include "tests/Server/Xls/OfficeShows.h"
#include "tests/Server/Xls/XlsTestSupport.h"

#include <gtest/gtest.h>

namespace wbs::test {
namespace {

using test::BiffBytes;
using test::BiffSheet;
using test::BiffWorkbook;
using test::FormulaRecord;
using test::LinkRecords;
using test::SharedFormulaRecord;
using test::SharedPart;

const StoredFormula* FormulaAt(const WorkbookData& aWorkbook, std::uint32_t aSheet, CellAddress aCell)
{
    const StoredCell* stored = aWorkbook.sheets.at(aSheet).cells.Find(aCell);
    return stored && stored->kind == CellKind::Formula ? &aWorkbook.formulas[stored->FormulaIndex()] : nullptr;
}

std::string FormulaText(const WorkbookData& aWorkbook, std::uint32_t aSheet, CellAddress aCell)
{
    return aWorkbook.CellAt(aSheet, aCell).formula;
}

TEST(XlsFormulaFiles, SharedFormulasMoveEveryRelativeReferenceToTheirCell)
{
    // =Other!A1*10 filled down A1:A3, =Other!A1 filled right C1:D1, =B1+1 filled down E1:E3: the
    // 3-D references' relative parts are distances, as those of the sheet's own references.
    const std::string otherTimesTen = BiffBytes({0x5A, 0, 0, 0, 0, 0, 0xC0, 0x1E, 10, 0, 0x05});
    const std::string other = BiffBytes({0x5A, 0, 0, 0, 0, 0, 0xC0});
    const std::string leftPlusOne = BiffBytes({0x4C, 0, 0, 0xFF, 0xC0, 0x1E, 1, 0, 0x03}); // column -1
    std::string records;
    for (std::uint16_t row = 0; row < 3; ++row) {
        records += FormulaRecord(row, 0, SharedPart(0, 0), 10.0 * (row + 1));
        if (row == 0) {
            records += SharedFormulaRecord(0, 2, 0, 0, otherTimesTen);
            records += FormulaRecord(0, 2, SharedPart(0, 2), 1.0);
            records += SharedFormulaRecord(0, 0, 2, 3, other);
            records += FormulaRecord(0, 3, SharedPart(0, 2), 4.0);
        }
        records += FormulaRecord(row, 4, SharedPart(0, 4), 0.0);
        if (row == 0)
            records += SharedFormulaRecord(0, 2, 4, 4, leftPlusOne);
    }
    const std::string file = BiffWorkbook({{"Sheet1", records}, {"Other", ""}}, LinkRecords(2, {}, {{0, 1, 1}}));
    const WorkbookData workbook = ReadXls(file);
    const struct {
        CellAddress cell;
        const char* formula;
    } expected[] = {
        {{0, 0}, "=Other!A1*10"}, {{1, 0}, "=Other!A2*10"}, {{2, 0}, "=Other!A3*10"}, {{0, 2}, "=Other!C1"},
        {{0, 3}, "=Other!D1"},    {{0, 4}, "=D1+1"},        {{1, 4}, "=D2+1"},        {{2, 4}, "=D3+1"},
    };
    for (const auto& e : expected)
        EXPECT_EQ(FormulaText(workbook, 0, e.cell), e.formula) << e.cell.row << "," << e.cell.column;
    EXPECT_EQ(workbook.CellAt(0, {2, 0}).value, CellValue(30.0));

    // Written back, every cell has its own formula, which reads back the same.
    const WorkbookData again = ReadXls(WriteXls(workbook));
    for (const auto& e : expected)
        EXPECT_EQ(FormulaText(again, 0, e.cell), e.formula) << e.cell.row << "," << e.cell.column;
}

TEST(XlsFormulaFiles, ALargeSharedFormulaGivesEachCellItsFormula)
{
    // A1:A20000 = B1+1 ... B20000+1, one SHRFMLA for the whole column.
    constexpr std::uint16_t kRows = 20000;
    std::string records = FormulaRecord(0, 0, SharedPart(0, 0), 1.0);
    records += SharedFormulaRecord(0, kRows - 1, 0, 0, BiffBytes({0x4C, 0, 0, 0x01, 0xC0, 0x1E, 1, 0, 0x03}));
    for (std::uint16_t row = 1; row < kRows; ++row)
        records += FormulaRecord(row, 0, SharedPart(0, 0), 1.0);
    const WorkbookData workbook = ReadXls(BiffWorkbook({{"Sheet1", records}}));
    EXPECT_EQ(workbook.formulas.Count(), kRows);
    for (std::uint32_t row = 0; row < kRows; row += 997)
        EXPECT_EQ(FormulaText(workbook, 0, {row, 0}), "=B" + std::to_string(row + 1) + "+1");
    EXPECT_EQ(FormulaText(workbook, 0, {kRows - 1, 0}), "=B20000+1");
}

TEST(XlsFormulaFiles, NewerAndAddInFunctionsReadAsOtherProgramsStoreThem)
{
    // NAME 1: IFERROR's name, as Excel and LibreOffice store functions newer than the format;
    // NAME 2: a name defined as a cell; NAME 3: a name defined as #NAME?, that is no one's.
    std::string globals = LinkRecords(1, {"_xlfn.SUMIFS", "EDATE"}, {{0, 0, 0}, {1, 0xFFFE, 0xFFFE}});
    globals += test::NameRecord("_xlfn.IFERROR", true, BiffBytes({0x1C, 0x1D}));
    globals += test::NameRecord("Rate", false, BiffBytes({0x3A, 0, 0, 0, 0, 0, 0}));
    globals += test::NameRecord("Nobody", false, BiffBytes({0x1C, 0x1D}));
    const std::string calls[] = {
        BiffBytes({0x23, 1, 0, 0, 0, 0x1E, 1, 0, 0x1E, 0, 0, 0x06, 0x1E, 5, 0, 0x42, 3, 0xFF, 0}),
        BiffBytes({0x39, 1, 0, 1, 0, 0,    0, 0x25, 0,    0, 2, 0,   1,   0xC0, 1, 0xC0, 0x25,
                   0,    0, 2, 0, 1, 0xC0, 1, 0xC0, 0x17, 2, 0, '>', '0', 0x42, 4, 0xFF, 0}),
        BiffBytes({0x39, 1, 0, 2, 0, 0, 0, 0x1E, 1, 0, 0x1E, 1, 0, 0x42, 3, 0xFF, 0}),
        BiffBytes({0x43, 2, 0, 0, 0, 0x1E, 1, 0, 0x03}),
        BiffBytes({0x43, 3, 0, 0, 0, 0x1E, 1, 0, 0x03}),
    };
    std::string records;
    for (std::uint16_t row = 0; row < 5; ++row)
        records += FormulaRecord(row, 0, calls[row], 7.0);
    const WorkbookData workbook = ReadXls(BiffWorkbook({{"Sheet1", records}}, globals));
    EXPECT_EQ(FormulaText(workbook, 0, {0, 0}), "=IFERROR(1/0,5)");
    EXPECT_EQ(FormulaText(workbook, 0, {1, 0}), "=SUMIFS(B1:B3,B1:B3,\">0\")");
    EXPECT_EQ(FormulaText(workbook, 0, {2, 0}), "=EDATE(1,1)");
    // A defined name: the formula calls it by its name, and keeps the result the file cached.
    EXPECT_EQ(workbook.CellAt(0, {3, 0}), test::Formula("=Rate+1", 7.0));
    EXPECT_EQ(FormulaText(workbook, 0, {4, 0}), "=Nobody+1");

    // Saved again, the newer and add-in functions keep their names for other programs.
    const WorkbookData again = ReadXls(WriteXls(workbook));
    for (std::uint32_t row : {0u, 1u, 2u, 4u})
        EXPECT_EQ(FormulaText(again, 0, {row, 0}), FormulaText(workbook, 0, {row, 0}));
}

// tName of a NAME record, and tNum.
std::string NameToken(std::uint16_t aNumber) { return BiffBytes({0x43, aNumber, 0, 0, 0}); }

std::string Num(double aValue)
{
    std::string tokens("\x1F");
    xls::PutF64(tokens, aValue);
    return tokens;
}

// Sheets Data (1) and Other (2); the names by NAME number.
std::string ScopedNameRecords()
{
    std::string records = test::NameRecord("Rate", false, Num(0.5));             // 1: the workbook's
    records += test::NameRecord("Rate", false, Num(100), 1);                      // 2: Data's own hides it
    records += test::NameRecord("Local", false, Num(7), 2);                       // 3: Other's own
    records += test::NameRecord("Local", false, Num(3));                          // 4: the workbook's
    records += test::NameRecord("Lost", false, Num(1), 3);                        // 5: a sheet the file lacks
    records += test::NameRecord("Caller", false, NameToken(5) + BiffBytes({0x1E, 2, 0, 0x05})); // 6: calls 5
    records += test::NameRecord("Bad Name", false, Num(1));                       // 7: no formula types it
    return records;
}

struct ScopedFormula {
    std::uint32_t sheet;
    std::uint16_t row;
    std::string tokens;
    std::string text; // empty: the file's result kept
    double cached;    // wrong on purpose where the formula is read: it is recalculated
};

const std::vector<ScopedFormula>& ScopedFormulas()
{
    static const std::vector<ScopedFormula> formulas = {
        {0, 0, NameToken(2), "=Rate", 90},
        {0, 1, NameToken(1), "", 0.5}, // the workbook's Rate, which Data's own hides: no text says it
        {0, 2, NameToken(3), "", 7},   // Other's own Local: in Data, "Local" is the workbook's
        {0, 3, NameToken(4) + BiffBytes({0x1E, 2, 0, 0x05}), "=Local*2", 93},
        {0, 4, NameToken(6), "", 94},          // a name calling one left out
        {0, 5, NameToken(7), "", 95},          // a name no formula can type
        {0, 6, test::SharedPart(6, 0), "", 96}, // an array formula's part, with no ARRAY
        {1, 0, NameToken(3), "=Local", 90},
        {1, 1, NameToken(1), "=Rate", 91},
        {1, 2, NameToken(2), "", 92}, // Data's own Rate
    };
    return formulas;
}

TEST(XlsFormulaFiles, ANameTokenCallsItsOwnRecordOrKeepsTheCachedResult)
{
    std::string records[2];
    for (const ScopedFormula& formula : ScopedFormulas())
        records[formula.sheet] += FormulaRecord(formula.row, 0, formula.tokens, formula.cached);
    const std::string file = BiffWorkbook({{"Data", records[0]}, {"Other", records[1]}}, ScopedNameRecords());
    WorkbookData read = ReadXls(file);
    EXPECT_EQ(read.names, (std::vector<DefinedName>{
                              {"Rate", "=0.5", std::nullopt, false},
                              {"Rate", "=100", 0u, false},
                              {"Local", "=7", 1u, false},
                              {"Local", "=3", std::nullopt, false},
                          }));
    for (const ScopedFormula& formula : ScopedFormulas()) {
        const Cell cell = read.CellAt(formula.sheet, {formula.row, 0});
        EXPECT_EQ(cell.formula, formula.text) << formula.sheet << "," << formula.row;
        if (formula.text.empty()) {
            EXPECT_EQ(cell.value, CellValue(formula.cached)) << formula.sheet << "," << formula.row;
        }
    }
    EXPECT_EQ(read.dropped.Lines(),
              std::vector<std::string>{"dropped formulas and names of the Excel 97-2003 file in forms not read (array "
                                       "formulas, tables, built-in names, another sheet's own names, other "
                                       "workbooks' cells; their cells keep their results)"});

    WorkbookDocument document(std::move(read), "book");
    document.CalculateFull();
    std::vector<std::string> ours;
    for (const ScopedFormula& formula : ScopedFormulas())
        ours.push_back(DisplayText(document.Value(formula.sheet, {formula.row, 0})));
    EXPECT_EQ(ours, (std::vector<std::string>{"100", "0.5", "7", "6", "94", "95", "96", "7", "0.5", "92"}));

    if (!test::HasOffice())
        GTEST_SKIP() << "LibreOffice is not installed, or this is Windows, which cannot start the host's";
    // LibreOffice calls each token's own record: where we keep the file's result, it computes
    // the same (the workbook's Rate in Data, Other's Local), and it recalculates =Local*2 as we
    // do. It reads the first cell, Data's own Rate beside the workbook's, as an empty cell.
    const std::vector<std::vector<std::string>> shown = OfficeShows(file, "scoped-names");
    std::vector<std::string> theirs;
    for (std::size_t row = 1; row < 4; ++row)
        theirs.push_back(row < shown.size() && !shown[row].empty() ? shown[row][0] : "?");
    EXPECT_EQ(std::vector<std::string>(ours.begin() + 1, ours.begin() + 4), theirs);
}

TEST(XlsFormulaFiles, AFormulaWithoutACachedResultIsMarkedForCalculation)
{
    std::string records = FormulaRecord(0, 0, BiffBytes({0x1E, 1, 0, 0x1E, 2, 0, 0x03}), std::nullopt);
    records += FormulaRecord(1, 0, BiffBytes({0x1E, 1, 0, 0x1E, 2, 0, 0x03}), 3.0);
    const WorkbookData workbook = ReadXls(BiffWorkbook({{"Sheet1", records}}));
    ASSERT_NE(FormulaAt(workbook, 0, {0, 0}), nullptr);
    EXPECT_TRUE(FormulaAt(workbook, 0, {0, 0})->needsCalculation);
    EXPECT_EQ(FormulaAt(workbook, 0, {0, 0})->result, CellValue(std::string()));
    ASSERT_NE(FormulaAt(workbook, 0, {1, 0}), nullptr);
    EXPECT_FALSE(FormulaAt(workbook, 0, {1, 0})->needsCalculation);
    // The reader gives the model each formula's canonical text; the tree is made from it when needed.
    EXPECT_EQ(FormulaAt(workbook, 0, {1, 0})->text, "=1+2");
}

TEST(XlsFormulaFiles, TokensNestedBeyondTypedFormulasKeepTheCachedValue)
{
    // 8,000 nested parentheses, and 2,000 nested ABS calls: read in one pass, and refused as no
    // typed formula nests that deep.
    std::string parentheses = BiffBytes({0x1E, 1, 0});
    parentheses.append(8000, '\x15');
    std::string calls = BiffBytes({0x1E, 1, 0});
    for (int i = 0; i < 2000; ++i)
        calls += BiffBytes({0x41, 24, 0});
    std::string records = FormulaRecord(0, 0, parentheses, 1.0) + FormulaRecord(1, 0, calls, 1.0);
    const WorkbookData workbook = ReadXls(BiffWorkbook({{"Sheet1", records}}));
    EXPECT_EQ(workbook.CellAt(0, {0, 0}), test::Constant(1.0));
    EXPECT_EQ(workbook.CellAt(0, {1, 0}), test::Constant(1.0));
}

} // namespace
} // namespace wbs::test
