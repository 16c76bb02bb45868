// Formulas written to several cells, copied, and kept pointing where the application's point when
// sheets are renamed, deleted, moved and copied, as scripts drive them by name.

#include "tests/Server/ScriptWorkbookTest.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace wbs::test {
namespace {

using quillmark::test::late::Call;
using quillmark::test::late::Grid;
using quillmark::test::late::Put;
using quillmark::test::late::PutRefusal;
using quillmark::test::late::Row;
using quillmark::test::late::Var;

// Drives a workbook late bound, then reads back formula texts and recalculated values to check how
// references are rewritten. The tests put formulas on the fixture's sheet or on sheets added
// beside it, change cells or the order, names and number of sheets, and compare Formula with
// Value. Both matter, since a formula can show the right text and still depend on the wrong cell.
// Sheet positions count as much as sheet names, because a range over several sheets takes in
// whatever lies between its two ends.
constexpr SCODE kRefError = static_cast<SCODE>(0x800A07E7); // #REF! as a VT_ERROR value

class FormulaReferencesTest : public ScriptWorkbookTest {
protected:
    Var At(const char* aReference) const { return sheet.Call("Range", {aReference}); }
    std::string FormulaOf(const Var& aSheet, const char* aCell) const
    {
        return aSheet.Call("Range", {aCell}).Call("Formula").Text();
    }
    Var AddSheet(const char* aName)
    {
        // The new sheet goes after the last one, found by using Count as an index, so successive
        // calls lay the sheets out from left to right. The tests over sheet ranges rely on that
        // order.
        const Var added =
            workbook.Call("Worksheets")
                .Call("Add", {}, {{"After", workbook.Call("Sheets", {workbook.Call("Sheets").Call("Count")})}});
        Put(added, "Name", aName);
        return added;
    }
};

TEST_F(FormulaReferencesTest, OneFormulaForSeveralCellsIsFilledFromTheFirst)
{
    // The cases share one sheet that is not cleared between them, so their ranges must not
    // overlap. In B2:C3, C3 lies one row down and one column right of B2, so A1 becomes B2 and A$1
    // becomes B$1 while $A$1 stays. For E65536, A65536 would move to row 65537, past the last row,
    // hence #REF!.
    const struct {
        const char* name;
        const char* range;
        const char* member;
        Var formula;
        std::vector<std::pair<const char*, const char*>> cells; // cell, formula it shows
    } cases[] = {
        {"down a column", "A1:A3", "Formula", "=B1", {{"A1", "=B1"}, {"A2", "=B2"}, {"A3", "=B3"}}},
        {"absolute parts stay", "B2:C3", "Formula", "=$A$1+A1*A$1", {{"C2", "=$A$1+B1*B$1"}, {"C3", "=$A$1+B2*B$1"}}},
        {"typed as a value", "D1:D2", "Value", "=sum(a1:a2)", {{"D1", "=SUM(A1:A2)"}, {"D2", "=SUM(A2:A3)"}}},
        {"off the sheet is #REF!",
         "E65535:E65536",
         "Formula",
         "=A65536",
         {{"E65535", "=A65536"}, {"E65536", "=#REF!"}}},
        {"several areas from the first one's first cell", "F1:F2,H1", "Formula", "=A1", {{"F2", "=A2"}, {"H1", "=C1"}}},
        {"a row repeated down",
         "A10:B12",
         "Formula",
         Row({"=C10", "=$D10"}),
         {{"A10", "=C10"}, {"B10", "=$D10"}, {"A12", "=C12"}, {"B12", "=$D12"}}},
        {"a grid is each cell's own",
         "A20:B21",
         "Formula",
         Grid({{"=C1", "=C1"}, {"=C1", "=C1"}}),
         {{"A20", "=C1"}, {"B21", "=C1"}}},
        {"R1C1 is each cell's own", "A30:A31", "FormulaR1C1", "=R[-1]C[1]", {{"A30", "=B29"}, {"A31", "=B30"}}},
        {"an R1C1 row repeated down",
         "A40:A41",
         "FormulaR1C1",
         Row({"=R1C1+RC[1]"}),
         {{"A40", "=$A$1+B40"}, {"A41", "=$A$1+B41"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One assignment covers the whole range, separate areas included: H1 is two columns right
        // of F1, so A1 shows there as C1.
        Put(At(c.range), c.member, c.formula);
        for (const auto& [cell, formula] : c.cells)
            EXPECT_EQ(At(cell).Call("Formula").Text(), formula) << cell;
    }
}

TEST_F(FormulaReferencesTest, FilledFormulasCalculateEachFromItsOwnCells)
{
    Put(At("A1:A3"), "Value", Grid({{1}, {2}, {3}}));
    Put(At("B1:B3"), "Formula", "=A1*10");
    EXPECT_EQ(At("B3").Call("Value").Number(), 30);
    // Only A2 changes, so B2 must go from 20 to 50 while B3, which reads A3, keeps 30.
    Put(At("A2"), "Value", 5);
    EXPECT_EQ(At("B2").Call("Value").Number(), 50);
    EXPECT_EQ(At("B3").Call("Value").Number(), 30);
    // A formula that does not parse changes no cell of the range.
    EXPECT_EQ(PutRefusal(At("B1:B3"), "Formula", "=A1*").hr, DISP_E_EXCEPTION);
    EXPECT_EQ(At("B3").Call("Formula").Text(), "=A3*10");
    // Nor does one that a move would make too long for one of the cells.
    std::string longFormula = "=A1";
    // The text grows by three characters a turn and stops at 8181, holding 2727 references. In
    // IU65536 each A1 would become A65536, four characters longer, which adds 10908 more.
    while (longFormula.size() < 8180)
        longFormula += "+A1";
    EXPECT_EQ(PutRefusal(At("IU1:IU65536"), "Formula", longFormula.c_str()).hr, DISP_E_EXCEPTION);
    // IU1 would take the text unmoved, so finding it empty shows that the first cells are not
    // written before a later one fails.
    EXPECT_EQ(At("IU1").Call("Formula").Text(), "");
}

TEST_F(FormulaReferencesTest, CopiedFormulasMoveAndThoseMovedOffTheSheetAreRefErr)
{
    Put(At("B2"), "Formula", "=A1+$C$1+Sheet1!A1");
    // From B2 to C4 is one column right and two rows down, so A1 becomes B3, with or without a
    // sheet before it.
    At("B2").Call("Copy", {At("C4")});
    EXPECT_EQ(FormulaOf(sheet, "C4"), "=B3+$C$1+Sheet1!B3");
    // One column left and one row up of A1 there is no cell. The sheet's name stays in front of
    // the #REF! that replaces the reference.
    At("B2").Call("Copy", {At("A1")});
    EXPECT_EQ(FormulaOf(sheet, "A1"), "=#REF!+$C$1+Sheet1!#REF!");
    EXPECT_EQ(At("A1").Call("Value").Raw()->scode, kRefError);
}

TEST_F(FormulaReferencesTest, ARenamedSheetIsRenamedInEveryFormula)
{
    const Var data = AddSheet("Data");
    AddSheet("Last");
    Put(data.Call("Range", {"A1"}), "Value", 4);
    // The formulas name Data alone, as the last sheet of a range, as the first one, inside a
    // quoted text, and from Data itself. A rename must reach each of these except the text.
    Put(At("A1"), "Formula", "=Data!A1*2");
    Put(At("A2"), "Formula", "=SUM(Sheet1:Data!A1)");
    Put(At("A3"), "Formula", "=SUM(Data:Last!A1)+\"Data!A1\"&\"\"");
    Put(data.Call("Range", {"B1"}), "Formula", "=A1+Data!A1");

    Put(data, "Name", "My data");
    EXPECT_EQ(FormulaOf(sheet, "A1"), "='My data'!A1*2");
    // A single pair of quotes encloses both ends of the sheet range, even though only one of them
    // has a space.
    EXPECT_EQ(FormulaOf(sheet, "A2"), "=SUM('Sheet1:My data'!A1)");
    EXPECT_EQ(FormulaOf(sheet, "A3"), "=SUM('My data:Last'!A1)+\"Data!A1\"&\"\"") << "texts stay as they are";
    EXPECT_EQ(FormulaOf(data, "B1"), "=A1+'My data'!A1");
    EXPECT_EQ(At("A1").Call("Value").Number(), 8);
    // The formulas still depend on the renamed sheet's cells.
    Put(data.Call("Range", {"A1"}), "Value", 5);
    EXPECT_EQ(At("A1").Call("Value").Number(), 10);
    // B1 reads the same cell twice, once without a sheet and once by the new name: 5 + 5.
    EXPECT_EQ(data.Call("Range", {"B1"}).Call("Value").Number(), 10);

    Put(data, "Name", "Plain");
    EXPECT_EQ(FormulaOf(sheet, "A1"), "=Plain!A1*2") << "quotes only where the name needs them";
    // The new name equals the old one apart from case, so it must not be refused as already taken.
    Put(data, "Name", "PLAIN");
    EXPECT_EQ(FormulaOf(sheet, "A1"), "=PLAIN!A1*2") << "a change of case alone";
}

TEST_F(FormulaReferencesTest, ADeletedSheetLeavesRefErrWhereItWasNamed)
{
    const Var second = AddSheet("Second");
    const Var third = AddSheet("Third");
    // With 1 in A1 of all three sheets, a sum over a sheet range counts the sheets in it.
    for (const Var& each : {sheet, second, third})
        Put(each.Call("Range", {"A1"}), "Value", 1);
    Put(At("B1"), "Formula", "=Second!A1+1");
    Put(At("B2"), "Formula", "=SUM(Sheet1:Third!A1)");
    Put(At("B3"), "Formula", "=SUM(Second:Third!A1)");
    Put(At("B4"), "Formula", "=SUM(Sheet1:Second!A1)");
    EXPECT_EQ(At("B2").Call("Value").Number(), 3);

    // Second is a single reference in B1, a middle sheet in B2, the first end in B3 and the last
    // end in B4. Only B1 has nothing left to point to; the ranges in B3 and B4 shrink to the end
    // that remains.
    second.Call("Delete");
    EXPECT_EQ(FormulaOf(sheet, "B1"), "=#REF!A1+1");
    EXPECT_EQ(At("B1").Call("Value").Raw()->scode, kRefError);
    EXPECT_EQ(FormulaOf(sheet, "B2"), "=SUM(Sheet1:Third!A1)") << "a sheet from the middle";
    EXPECT_EQ(At("B2").Call("Value").Number(), 2) << "one sheet fewer in the range";
    EXPECT_EQ(FormulaOf(sheet, "B3"), "=SUM(Third!A1)") << "an end moves in";
    EXPECT_EQ(FormulaOf(sheet, "B4"), "=SUM(Sheet1!A1)");

    // B2 loses its last end and falls back to Sheet1. B3 had already shrunk to Third alone, so it
    // now becomes #REF!.
    third.Call("Delete");
    EXPECT_EQ(FormulaOf(sheet, "B2"), "=SUM(Sheet1!A1)");
    EXPECT_EQ(FormulaOf(sheet, "B3"), "=SUM(#REF!A1)");
    EXPECT_EQ(At("B3").Call("Value").Raw()->scode, kRefError);
    // A formula naming the deleted sheet is typed as it shows.
    Put(At("C1"), "Formula", "=#REF!A1*2");
    EXPECT_EQ(FormulaOf(sheet, "C1"), "=#REF!A1*2");
}

TEST_F(FormulaReferencesTest, ASheetAddedBetweenTheEndsOfA3DRangeJoinsIt)
{
    const Var last = AddSheet("Last");
    Put(At("A1"), "Value", 1);
    Put(last.Call("Range", {"A1"}), "Value", 100);
    Put(last.Call("Range", {"B1"}), "Formula", "=SUM(Sheet1:Last!A1)");
    EXPECT_EQ(last.Call("Range", {"B1"}).Call("Value").Number(), 101);

    // Placed right after Sheet1, the sheet falls between the ends, and the sum becomes 1 + 10 +
    // 100 without any change to the formula's text.
    const Var between = workbook.Call("Worksheets").Call("Add", {}, {{"After", sheet}});
    Put(between.Call("Range", {"A1"}), "Value", 10);
    EXPECT_EQ(last.Call("Range", {"B1"}).Call("Value").Number(), 111);
    EXPECT_EQ(FormulaOf(last, "B1"), "=SUM(Sheet1:Last!A1)");
    const Var outside = workbook.Call("Worksheets").Call("Add", {}, {{"After", last}});
    Put(outside.Call("Range", {"A1"}), "Value", 1000);
    EXPECT_EQ(last.Call("Range", {"B1"}).Call("Value").Number(), 111) << "a sheet after the range stays outside it";
}

TEST_F(FormulaReferencesTest, MovedAndCopiedSheetsKeepFormulasPointingWhereTheyDid)
{
    const Var second = AddSheet("Second");
    const Var third = AddSheet("Third");
    Put(sheet.Call("Range", {"A1"}), "Value", 1);
    Put(second.Call("Range", {"A1"}), "Value", 10);
    Put(third.Call("Range", {"A1"}), "Value", 100);
    // The order is Sheet1, Second, Third, so this sums 1 + 10 and leaves out Third, the sheet the
    // formula is on.
    Put(third.Call("Range", {"B1"}), "Formula", "=SUM(Sheet1:Second!A1)");
    Put(second.Call("Range", {"B1"}), "Formula", "=Second!A1+A1+Sheet1!A1");

    // Sheet1 moved to the end: the range runs between the same two sheets, now Second to Sheet1.
    sheet.Call("Move", {}, {{"After", third}});
    EXPECT_EQ(FormulaOf(third, "B1"), "=SUM(Second:Sheet1!A1)");
    // After the move the order is Second, Third, Sheet1, giving 10 + 100 + 1.
    EXPECT_EQ(third.Call("Range", {"B1"}).Call("Value").Number(), 111) << "Third lies between them now";

    // A copy names itself where the original named itself; other sheets stay.
    second.Call("Copy", {}, {{"After", second}});
    const Var copy = workbook.Call("Sheets", {"Second (2)"});
    EXPECT_EQ(FormulaOf(copy, "B1"), "='Second (2)'!A1+A1+Sheet1!A1");
    Put(copy.Call("Range", {"A1"}), "Value", 20);
    // Its own A1 twice and Sheet1's once: 20 + 20 + 1. The original gives 10 + 10 + 1.
    EXPECT_EQ(copy.Call("Range", {"B1"}).Call("Value").Number(), 41);
    EXPECT_EQ(second.Call("Range", {"B1"}).Call("Value").Number(), 21) << "the original still reads its own sheet";

    // Copied into a new workbook, a formula naming its own sheet names the copy there; one naming
    // another sheet would link back to this workbook, and comes as its value.
    Put(second.Call("Range", {"C1"}), "Formula", "=Second!A1*2+A1");
    // Copy without a position makes a new workbook, which becomes the active one and is picked up
    // from there.
    second.Call("Copy");
    const Var book = app.Call("ActiveWorkbook");
    const Var alone = book.Call("Sheets", {1});
    EXPECT_EQ(alone.Call("Name").Text(), "Second");
    EXPECT_EQ(FormulaOf(alone, "C1"), "=Second!A1*2+A1");
    // B1 also names Sheet1, so it arrives as the constant 21, and Formula reads a constant back as
    // its text.
    EXPECT_EQ(FormulaOf(alone, "B1"), "21");
    Put(alone.Call("Range", {"A1"}), "Value", 30);
    // C1 is still live in the new workbook: 30 * 2 + 30. B1 keeps 21, although the A1 it was
    // computed from has changed.
    EXPECT_EQ(alone.Call("Range", {"C1"}).Call("Value").Number(), 90);
    EXPECT_EQ(alone.Call("Range", {"B1"}).Call("Value").Number(), 21);
}

} // namespace
} // namespace wbs::test
