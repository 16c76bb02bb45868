// The document's reads over areas, linked in: VisitValues walks only the cells that hold
// something, row by row, with every formula's result current; UsedArea bounds them.

#include "Server/Model/WorkbookDocument.h"

#include <gtest/gtest.h>

#include <vector>

namespace wbs::test {
namespace {

// One visited cell. The defaulted equality lets a test compare a whole walk with a list, order
// included.
struct Seen {
    CellAddress where;
    CellValue value;
    friend bool operator==(const Seen&, const Seen&) = default;
};

// The visitor receives only a view of each value, so ToValue makes a copy that can be kept after
// the walk.
std::vector<Seen> Visit(WorkbookDocument& aDocument, const CellArea& anArea)
{
    std::vector<Seen> seen;
    aDocument.VisitValues(0, anArea, [&](CellAddress anAddress, const CellValueView& aValue) {
        seen.push_back({anAddress, ToValue(aValue)});
    });
    return seen;
}

TEST(WorkbookDocument, VisitValuesSeesCurrentResultsOfTheStoredCellsOnly)
{
    WorkbookDocument document("Book1");
    EXPECT_FALSE(document.UsedArea(0).has_value());
    document.Enter(0, {0, 0}, InterpretTypedText("2"));
    document.Enter(0, {2, 0}, InterpretTypedText("=A1*5"));
    document.Enter(0, {1, 2}, InterpretTypedText("x"));
    // Empty text stores nothing: row 40000 appears neither in the walk nor in the used area below.
    document.Enter(0, {40000, 1}, InterpretTypedText(""));
    // Addresses are row, then column, from 0. A3 was entered before C2 but comes after it in the
    // walk, with 2 * 5 = 10.
    EXPECT_EQ(Visit(document, CellArea::WholeSheet()),
              (std::vector<Seen>{{{0, 0}, 2.0}, {{1, 2}, std::string("x")}, {{2, 0}, 10.0}}));

    document.Enter(0, {0, 0}, InterpretTypedText("3"));
    // The area is column A alone, so C2 drops out, and A3 follows the new A1: 3 * 5 = 15.
    EXPECT_EQ(Visit(document, {0, 0, kMaxRows - 1, 0}), (std::vector<Seen>{{{0, 0}, 3.0}, {{2, 0}, 15.0}}))
        << "a formula's result is recalculated before the walk";

    const std::optional<CellArea> used = document.UsedArea(0);
    ASSERT_TRUE(used.has_value());
    EXPECT_EQ(used->TopLeft(), (CellAddress{0, 0}));
    // A3 sets the last row and C2 the last column, though C3 itself is empty.
    EXPECT_EQ(used->lastRow, 2u);
    EXPECT_EQ(used->lastColumn, 2u);
}

} // namespace
} // namespace wbs::test
