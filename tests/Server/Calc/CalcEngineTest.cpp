// The dependency graph and recalculation order: only what depends on a change is calculated,
// precedents before dependents, ranges found through the interval index, cycles answered with 0,
// chains far longer than a call stack holds, and formulas read from files.

#include "tests/Server/Calc/CalcTestSupport.h"

#include <gtest/gtest.h>

namespace wbs::calc::test {
namespace {

using test::At;
using test::Workbook;

std::string A1(std::uint32_t aRow, std::uint32_t aColumn)
{
    return std::string(1, static_cast<char>('A' + aColumn)) + std::to_string(aRow + 1);
}

TEST(CalcEngine, RecalculatesOnlyTheDependentsOfAChange)
{
    Workbook book;
    book.Set("A1", 1.0);
    book.Set("B1", 1.0);
    book.Enter("A2", "=A1*2");
    book.Enter("A3", "=A2+1");
    book.Enter("B2", "=B1*2");
    EXPECT_EQ(book.engine.Calculate(), 3u);
    book.Set("A1", 5.0);
    EXPECT_EQ(book.engine.Calculate(), 2u); // A2 and A3, not B2
    EXPECT_EQ(book.cells.Get(0, At("A3")), CellValue{11.0});
    EXPECT_FALSE(book.engine.HasPendingChanges());
    EXPECT_EQ(book.engine.Calculate(), 0u);
}

TEST(CalcEngine, CalculatesADiamondInDependencyOrder)
{
    // D1 depends on B1 and C1, both on A1; entered in the worst order.
    Workbook book;
    book.Enter("D1", "=B1+C1");
    book.Enter("C1", "=B1*10");
    book.Enter("B1", "=A1+1");
    book.Set("A1", 1.0);
    EXPECT_EQ(book.Get("D1"), CellValue{22.0});
    book.Set("A1", 2.0);
    EXPECT_EQ(book.Get("D1"), CellValue{33.0});
}

TEST(CalcEngine, FindsFormulasOverRangesThroughTheIntervalIndex)
{
    Workbook book({"Sheet1", "Sheet2"});
    book.Enter("B1", "=SUM(A1:A100)");
    book.Enter("B2", "=SUM(A:A)");
    book.Enter("B3", "=SUM(A50:C60)");
    book.Enter("B4", "=SUM(Sheet1:Sheet2!A5)");
    book.engine.Calculate();
    book.Set("A5", 3.0);
    EXPECT_EQ(book.engine.Calculate(), 3u); // B1, B2 and B4; B3 does not cover A5
    book.Set("A55", 4.0);
    EXPECT_EQ(book.engine.Calculate(), 3u); // B1, B2, B3
    book.Set("A5", 1.0, 1);
    EXPECT_EQ(book.engine.Calculate(), 1u);
    EXPECT_EQ(book.Get("B1"), CellValue{7.0});
    EXPECT_EQ(book.Get("B2"), CellValue{7.0});
    EXPECT_EQ(book.Get("B3"), CellValue{4.0});
    EXPECT_EQ(book.Get("B4"), CellValue{4.0});
}

TEST(CalcEngine, ReplacedFormulasNoLongerListen)
{
    Workbook book;
    book.Enter("B1", "=SUM(A1:A10)+A20");
    book.engine.Calculate();
    book.Set("B1", 7.0); // a constant replaces the formula
    EXPECT_FALSE(book.engine.IsFormula(0, At("B1")));
    book.Set("A5", 3.0);
    book.Set("A20", 3.0);
    EXPECT_EQ(book.engine.Calculate(), 0u);
    EXPECT_EQ(book.cells.Get(0, At("B1")), CellValue{7.0});
    book.Enter("B1", "=A20*2");
    EXPECT_EQ(book.Get("B1"), CellValue{6.0});
}

TEST(CalcEngine, AFormulaWrittenAgainBeforeAReadIsCalculatedOnceAsLastWritten)
{
    Workbook book;
    book.Set("A1", 2.0);
    for (int time = 0; time < 100; ++time)
        book.Enter("B1", time % 2 == 0 ? "=A1*3" : "=A1+1");
    book.Enter("B2", "=B1*10");
    book.Enter("B2", "=5"); // replaced before it was ever calculated
    EXPECT_EQ(book.engine.Calculate(), 2u);
    EXPECT_EQ(book.cells.Get(0, At("B1")), CellValue{3.0});
    EXPECT_EQ(book.cells.Get(0, At("B2")), CellValue{5.0});
    book.Enter("B1", "=A1*3"); // queued again once the last queue was worked off
    EXPECT_EQ(book.Get("B1"), CellValue{6.0});
    book.Set("B1", 1.0);
    book.Set("B2", 1.0);
    EXPECT_EQ(book.engine.Calculate(), 0u);
    book.Set("A1", 4.0); // no formula is left to depend on it
    EXPECT_FALSE(book.engine.HasPendingChanges());
}

TEST(CalcEngine, FormulasReplacedInBulkLeaveTheOthersListening)
{
    // C1:C3000 all read A1 and B1:B5; the graph purges replaced ones in bulk (at the next
    // calculation, or once many were replaced with no calculation between).
    Workbook book;
    book.Set("A1", 1.0);
    book.Set("B2", 10.0);
    const auto enterColumn = [&](std::uint32_t aFrom, std::uint32_t aTo, std::string_view aFormula) {
        for (std::uint32_t row = aFrom; row < aTo; ++row)
            book.Enter(A1(row, 2), aFormula);
    };
    enterColumn(0, 3000, "=A1+SUM(B1:B5)");
    enterColumn(0, 3000, "=A1+SUM(B1:B5)"); // all replaced before any calculation
    EXPECT_EQ(book.engine.Calculate(), 3000u);
    EXPECT_EQ(book.cells.Get(0, At("C3000")), CellValue{11.0});

    for (std::uint32_t row = 0; row < 3000; row += 2)
        book.Set(A1(row, 2), 0.0); // C1, C3 ... C2999 become constants
    enterColumn(1, 1001, "=A2*2"); // C2:C1001 read A2 instead (half of them held constants)
    book.engine.Calculate();
    book.Set("A1", 2.0);
    EXPECT_EQ(book.engine.Calculate(), 1000u); // C1002, C1004 ... C3000 still read A1
    EXPECT_EQ(book.cells.Get(0, At("C3000")), CellValue{12.0});
    book.Set("B3", 5.0);
    EXPECT_EQ(book.engine.Calculate(), 1000u);
    EXPECT_EQ(book.cells.Get(0, At("C3000")), CellValue{17.0});
    book.Set("A2", 4.0);
    EXPECT_EQ(book.engine.Calculate(), 1000u); // C2:C1001
    EXPECT_EQ(book.cells.Get(0, At("C2")), CellValue{8.0});
    EXPECT_EQ(book.cells.Get(0, At("C1")), CellValue{0.0});

    book.Set("C3000", 1.0);
    enterColumn(2999, 3000, "=A1+A1"); // the cell's list of A1 readers grows again after the purges
    EXPECT_EQ(book.Get("C3000"), CellValue{4.0});
}

TEST(CalcEngine, CircularReferencesGiveZero)
{
    Workbook book;
    book.Set("C1", 5.0);
    book.Enter("A1", "=B1+1");
    book.Enter("B1", "=A1+C1");
    book.Enter("D1", "=D1+1");
    book.Enter("E1", "=A1+10"); // depends on the cycle, is not in it
    EXPECT_EQ(book.Get("A1"), CellValue{0.0});
    EXPECT_EQ(book.Get("B1"), CellValue{0.0});
    EXPECT_EQ(book.Get("D1"), CellValue{0.0});
    EXPECT_EQ(book.Get("E1"), CellValue{10.0});
    book.Enter("B1", "=C1"); // the cycle broken
    EXPECT_EQ(book.Get("A1"), CellValue{6.0});
    EXPECT_EQ(book.Get("E1"), CellValue{16.0});
}

// The order is found without recursion: a chain longer than any call stack holds, across columns.
TEST(CalcEngine, ChainOfTwoHundredThousandCellsRecalculatesWhole)
{
    constexpr std::uint32_t kLength = 200000;
    Workbook book;
    book.cells.Put(0, {0, 0}, 1.0);
    for (std::uint32_t link = 1; link < kLength; ++link) {
        const std::uint32_t previous = link - 1;
        formula::ParseContext context;
        book.engine.SetFormula(
            0, {link % kMaxRows, link / kMaxRows},
            formula::ParseFormula("=" + A1(previous % kMaxRows, previous / kMaxRows) + "+1", context));
    }
    const CellAddress last{(kLength - 1) % kMaxRows, (kLength - 1) / kMaxRows};
    EXPECT_EQ(book.engine.Calculate(), kLength - 1);
    EXPECT_EQ(book.cells.Get(0, last), CellValue{double{kLength}});
    book.Set("A1", 10.0);
    EXPECT_EQ(book.engine.Calculate(), kLength - 1);
    EXPECT_EQ(book.cells.Get(0, last), CellValue{double{kLength + 9}});
}

TEST(CalcEngine, IndirectReadsWhatIsCalculatedLater)
{
    // A1 reads B5 by name only: the graph cannot order it, the pass after it can.
    Workbook book;
    book.Enter("A1", "=INDIRECT(\"B5\")*2");
    book.Enter("B5", "=C1+1");
    book.Set("C1", 1.0);
    EXPECT_EQ(book.Get("A1"), CellValue{4.0});
    book.Set("C1", 4.0);
    EXPECT_EQ(book.Get("A1"), CellValue{10.0});
}

TEST(CalcEngine, VolatileFormulasRecalculateAtEveryChange)
{
    Workbook book;
    book.Enter("A1", "=RAND()");
    book.Enter("B1", "=C1");
    book.engine.Calculate();
    book.Set("C1", 1.0);
    EXPECT_EQ(book.engine.Calculate(), 2u);
}

TEST(CalcEngine, FormulasFromFilesKeepCachedResultsUntilTheirInputsChange)
{
    Workbook book;
    book.cells.Put(0, At("A1"), 1.0);
    formula::ParseContext context;
    book.cells.Put(0, At("B1"), 99.0); // a cached result, stale on purpose
    book.engine.LoadFormula(0, At("B1"), formula::ParseFormula("=A1+1", context), CalcEngine::Loaded::KeepsResult);
    book.engine.LoadFormula(0, At("B2"), formula::ParseFormula("=A1+2", context),
                            CalcEngine::Loaded::LacksResult); // the file cached none
    book.cells.Put(0, At("B3"), std::string("cached"));
    book.engine.LoadFormula(0, At("B3"), formula::ParseFormula("=NORMDIST(A1,0,1,TRUE)", context),
                            CalcEngine::Loaded::KeepsResult);
    EXPECT_EQ(book.Get("B1"), CellValue{99.0});
    EXPECT_EQ(book.Get("B2"), CellValue{3.0});
    book.Set("A1", 5.0);
    EXPECT_EQ(book.Get("B1"), CellValue{6.0});
    EXPECT_EQ(book.Get("B3"), CellValue{std::string("cached")}); // not computed here: kept as the file had it
}

} // namespace
} // namespace wbs::calc::test
