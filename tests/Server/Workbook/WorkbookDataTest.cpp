// The workbook's cell functions keep the cells, the text pool and the formula table in step:
// whatever replaces or removes a cell releases its text or its formula, equal texts are one copy,
// and a cell left with nothing but the default format is not kept.

#include "Server/Workbook/WorkbookData.h"

#include <gtest/gtest.h>

#include <string>

namespace wbs::test {
namespace {

TEST(WorkbookData, TextsAreHeldOnceAndFreedWithTheLastCellShowingThem)
{
    WorkbookData workbook;
    const std::uint32_t sheet = workbook.AddSheet("Sheet1");
    const std::string label(40000, 'L');
    for (std::uint32_t row = 0; row < 1000; ++row)
        workbook.SetValue(sheet, {row, 0}, label);
    workbook.SetValue(sheet, {0, 1}, std::string("other"));
    EXPECT_EQ(workbook.texts.Count(), 2u);
    // One copy of the label and the five bytes of "other": 40000 + 5, not a thousand labels.
    EXPECT_EQ(workbook.texts.Bytes(), label.size() + 5);
    EXPECT_EQ(workbook.CellAt(sheet, {999, 0}).value, CellValue(label));

    // Numbers replace the label in rows 0 to 998, dropping 999 of its 1000 uses and leaving row
    // 999 as its last holder.
    for (std::uint32_t row = 0; row < 999; ++row)
        workbook.SetValue(sheet, {row, 0}, 1.0 * row);
    EXPECT_EQ(workbook.texts.Count(), 2u) << "one cell still shows it";
    // The last label goes by way of SetCell and "other" by way of EraseCell, so each of these
    // paths, besides SetValue, has to release the text it displaces.
    workbook.SetCell(sheet, {999, 0}, Cell{true, {}, 0});
    workbook.EraseCell(sheet, {0, 1});
    EXPECT_EQ(workbook.texts.Count(), 0u);

    // A copy is a workbook of its own.
    workbook.SetValue(sheet, {5, 5}, std::string("shared?"));
    // The copy needs its own use counts as well as its own cells: replacing the text in the copy
    // frees it there, while the original still shows it.
    WorkbookData copy = workbook;
    copy.SetValue(sheet, {5, 5}, 2.0);
    EXPECT_EQ(workbook.ValueAt(sheet, {5, 5}), CellValueView(std::string_view("shared?")));
    EXPECT_EQ(copy.texts.Count(), 0u);
}

TEST(WorkbookData, FormulasLiveInTheTableWhileTheirCellHoldsThem)
{
    WorkbookData workbook;
    workbook.AddSheet("Sheet1");
    // The second sheet is used so that a formula entry recording sheet 0 by default would be
    // noticed.
    const std::uint32_t sheet = workbook.AddSheet("Sheet2");
    // The format is set on a blank cell first; the formula and the constant that follow must each
    // carry the 4 over.
    workbook.SetFormat(sheet, {2, 3}, 4);
    // The last argument is the result stored with the formula; nothing is calculated here, so 11.0
    // is simply what must read back.
    const FormulaId formula = workbook.SetFormula(sheet, {2, 3}, "=A1+10", 11.0);
    ASSERT_TRUE(workbook.formulas.Holds(formula));
    EXPECT_EQ(workbook.formulas[formula].sheet, sheet);
    EXPECT_EQ(workbook.formulas[formula].cell, (CellAddress{2, 3}));
    EXPECT_EQ(workbook.CellAt(sheet, {2, 3}), (Cell{11.0, "=A1+10", 4})) << "the formula keeps the cell's format";
    EXPECT_EQ(workbook.ValueAt(sheet, {2, 3}), CellValueView(11.0));

    const FormulaId replacing = workbook.SetFormula(sheet, {2, 3}, "=A2", std::string("text result"));
    EXPECT_EQ(workbook.formulas.Count(), 1u) << "a formula replaced is removed";
    EXPECT_EQ(workbook.ValueAt(sheet, {2, 3}), CellValueView(std::string_view("text result")));
    // Text results stay out of the pool, so its count speaks only for constants.
    EXPECT_EQ(workbook.texts.Count(), 0u) << "a formula's result is its own, not a pooled text";

    // A constant put over a formula must remove the formula's table entry, not merely hide it, and
    // leave the formula text empty.
    workbook.SetValue(sheet, {2, 3}, std::string("constant"));
    EXPECT_FALSE(workbook.formulas.Holds(replacing));
    EXPECT_EQ(workbook.formulas.Count(), 0u);
    EXPECT_EQ(workbook.CellAt(sheet, {2, 3}), (Cell{std::string("constant"), "", 4}));

    workbook.SetFormula(sheet, {7, 7}, "=1");
    workbook.EraseCell(sheet, {7, 7});
    EXPECT_EQ(workbook.formulas.Count(), 0u);
    // The row is out of range on an existing sheet here, and the sheet itself on the next line. In
    // either case an entry added to the table before the check would remain without a cell, which
    // the count below would show.
    EXPECT_THROW(workbook.SetFormula(sheet, {kMaxRows, 0}, "=1"), std::out_of_range);
    EXPECT_THROW(workbook.SetFormula(9, {0, 0}, "=1"), std::out_of_range);
    EXPECT_EQ(workbook.formulas.Count(), 0u) << "a refused formula leaves nothing behind";
}

TEST(WorkbookData, ACellWithNothingButTheDefaultFormatIsNotKept)
{
    WorkbookData workbook;
    const std::uint32_t sheet = workbook.AddSheet("Sheet1");
    // The reference is held through all the cases, which is sound because no sheet is added or
    // removed after it is taken.
    const SheetCells& cells = workbook.sheets[sheet].cells;
    const struct {
        const char* what;
        // The changes are lambdas without captures, as a plain function pointer requires, so they
        // name sheet 0 directly and depend on the first sheet added having that index.
        void (*change)(WorkbookData&);
        std::size_t cellsLeft;
    } cases[] = {
        {"an empty value",
         [](WorkbookData& w) {
             w.SetValue(0, {1, 1}, CellValue{});
         },
         0},
        {"the default format",
         [](WorkbookData& w) {
             w.SetFormat(0, {1, 1}, 0);
         },
         0},
        {"another format",
         [](WorkbookData& w) {
             w.SetFormat(0, {1, 1}, 2);
         },
         1},
        {"a value, then emptied",
         [](WorkbookData& w) {
             w.SetValue(0, {1, 1}, 5.0);
             w.SetValue(0, {1, 1}, CellValue{});
         },
         0},
        {"formatted, then emptied",
         [](WorkbookData& w) {
             w.SetFormat(0, {1, 1}, 2);
             w.SetValue(0, {1, 1}, 5.0);
             // Emptying the value leaves format 2 in place, and that alone is enough to keep the
             // cell.
             w.SetValue(0, {1, 1}, CellValue{});
         },
         1},
        {"formatted blank, then unformatted",
         [](WorkbookData& w) {
             w.SetFormat(0, {1, 1}, 2);
             w.SetFormat(0, {1, 1}, 0);
         },
         0},
        {"a value, then unformatted",
         [](WorkbookData& w) {
             w.SetValue(0, {1, 1}, 5.0);
             // The reverse case: the format returns to the default, but the value 5.0 still keeps
             // the cell.
             w.SetFormat(0, {1, 1}, 0);
         },
         1},
    };
    for (const auto& entry : cases) {
        // The cases share one workbook, so the cell is erased first, its format included;
        // otherwise the format left by one case would keep a cell alive in the next.
        workbook.EraseCell(sheet, {1, 1});
        entry.change(workbook);
        EXPECT_EQ(cells.Count(), entry.cellsLeft) << entry.what;
    }
}

} // namespace
} // namespace wbs::test
