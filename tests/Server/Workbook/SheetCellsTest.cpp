// The columnar cell store against a plain ordered map fed the same puts and erases: every read
// (find, count, used area, the walks by rows and by columns over whole sheets and rectangles)
// must agree. The patterns are those a sheet meets: rows filled in file order, columns filled
// bottom up, the sheet's edges and the chunk boundaries, random scatter with replacements.

#include "Server/Workbook/SheetCells.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <random>
#include <vector>

namespace wbs::test {
namespace {

using Model = std::map<CellAddress, StoredCell>;

// What a walk reports for one cell. Comparing whole vectors of these checks the order of the
// visits as well as the cells visited.
struct Placed {
    CellAddress address;
    std::uint64_t payload;
    friend bool operator==(const Placed&, const Placed&) = default;
};

std::vector<Placed> ByRows(const SheetCells& aCells, const CellArea& anArea)
{
    std::vector<Placed> seen;
    // The callback returns nothing, so the walk runs to its end; a callback that returns false
    // stops it early.
    aCells.VisitByRows(anArea, [&](CellAddress anAddress, const StoredCell& aCell) {
        seen.push_back({anAddress, aCell.payload});
    });
    return seen;
}

std::vector<Placed> ByColumns(const SheetCells& aCells, const CellArea& anArea)
{
    std::vector<Placed> seen;
    aCells.VisitByColumns(anArea, [&](CellAddress anAddress, const StoredCell& aCell) {
        seen.push_back({anAddress, aCell.payload});
    });
    return seen;
}

// Both ends of an area belong to it, so an area whose first and last row are equal is one row
// high.
bool Inside(CellAddress anAddress, const CellArea& anArea)
{
    return anAddress.row >= anArea.firstRow && anAddress.row <= anArea.lastRow &&
           anAddress.column >= anArea.firstColumn && anAddress.column <= anArea.lastColumn;
}

// The model's own order serves as the expected order by rows, which relies on CellAddress
// comparing the row before the column. For columns the cells are sorted again: (0,1) and (1,0)
// come in that order by rows, and the other way round by columns.
std::vector<Placed> Expected(const Model& aModel, const CellArea& anArea, bool aByColumns)
{
    std::vector<Placed> expected;
    for (const auto& [address, cell] : aModel)
        if (Inside(address, anArea))
            expected.push_back({address, cell.payload});
    if (aByColumns)
        std::stable_sort(expected.begin(), expected.end(), [](const Placed& a, const Placed& b) {
            return a.address.column != b.address.column ? a.address.column < b.address.column
                                                        : a.address.row < b.address.row;
        });
    return expected;
}

// Compares every kind of read with the model. It takes the caller's generator so that the random
// rectangles continue the same seeded sequence. The ASSERT checks leave only this function when
// they fail, not the test that called it.
void ExpectSame(const SheetCells& aCells, const Model& aModel, std::mt19937& aRandom, const char* aPattern)
{
    // With the counts equal, finding each cell of the model below also rules out extra cells that
    // the store counts but the model lacks.
    ASSERT_EQ(aCells.Count(), aModel.size()) << aPattern;
    for (const auto& [address, cell] : aModel) {
        const StoredCell* found = aCells.Find(address);
        ASSERT_NE(found, nullptr) << aPattern << " row " << address.row << " column " << address.column;
        ASSERT_EQ(found->payload, cell.payload) << aPattern;
    }
    // The used area is worked out afresh from the model and stays without a value when the model
    // is empty, as the store's must.
    std::optional<CellArea> used;
    for (const auto& [address, cell] : aModel) {
        // The first cell seeds all four bounds, since starting from zeros would pull the first row
        // and column to 0 whatever the cells were.
        if (!used)
            used = CellArea::Single(address.row, address.column);
        used->firstRow = std::min(used->firstRow, address.row);
        used->lastRow = std::max(used->lastRow, address.row);
        used->firstColumn = std::min(used->firstColumn, address.column);
        used->lastColumn = std::max(used->lastColumn, address.column);
    }
    const std::optional<CellArea> stored = aCells.UsedArea();
    ASSERT_EQ(stored.has_value(), used.has_value()) << aPattern;
    if (used) {
        EXPECT_EQ(stored->TopLeft(), used->TopLeft()) << aPattern;
        EXPECT_EQ(stored->lastRow, used->lastRow) << aPattern;
        EXPECT_EQ(stored->lastColumn, used->lastColumn) << aPattern;
    }
    // An area lists first row, first column, last row, last column. After the whole sheet come the
    // first column, the rows 63 and 64 across every column, the column 255 and the row 65535, so
    // that walks start, end and cross at the places where an off-by-one would show.
    std::vector<CellArea> areas = {CellArea::WholeSheet(),
                                   {0, 0, kMaxRows - 1, 0},
                                   {63, 0, 64, kMaxColumns - 1},
                                   {0, 255, 65535, 255},
                                   {65535, 0, 65535, 255}};
    std::uniform_int_distribution<std::uint32_t> row(0, kMaxRows - 1), column(0, kMaxColumns - 1);
    for (int i = 0; i < 20; ++i) {
        // The rectangles span at most 300 rows and 12 columns, and std::min keeps those that begin
        // near an edge inside the sheet.
        const std::uint32_t r1 = row(aRandom), r2 = std::min(kMaxRows - 1, r1 + row(aRandom) % 300);
        const std::uint32_t c1 = column(aRandom), c2 = std::min(kMaxColumns - 1, c1 + column(aRandom) % 12);
        areas.push_back({r1, c1, r2, c2});
    }
    for (const CellArea& area : areas) {
        EXPECT_EQ(ByRows(aCells, area), Expected(aModel, area, false))
            << aPattern << " rows " << area.firstRow << "-" << area.lastRow;
        EXPECT_EQ(ByColumns(aCells, area), Expected(aModel, area, true))
            << aPattern << " rows " << area.firstRow << "-" << area.lastRow;
    }
}

TEST(SheetCells, AgreesWithAnOrderedMapForEveryPatternOfFilling)
{
    struct Pattern {
        const char* name;
        // Each pattern gets the generator, though only the random scatter draws from it. An
        // address may occur more than once in the list, and the test then treats the later put as
        // a replacement.
        std::function<std::vector<CellAddress>(std::mt19937&)> addresses;
    };
    const std::vector<Pattern> patterns = {
        {"rows in file order",
         [](std::mt19937&) {
             std::vector<CellAddress> cells;
             for (std::uint32_t row = 0; row < 3000; ++row)
                 for (std::uint32_t column = 0; column < 10; ++column)
                     cells.push_back({row, column});
             return cells;
         }},
        {"a column bottom up",
         [](std::mt19937&) {
             std::vector<CellAddress> cells;
             // The test comes before the decrement, so the body sees kMaxRows - 1 down to 0 and
             // the unsigned counter never wraps inside it.
             for (std::uint32_t row = kMaxRows; row-- > 0;)
                 cells.push_back({row, 3});
             return cells;
         }},
        {"edges and chunk boundaries",
         [](std::mt19937&) {
             std::vector<CellAddress> cells;
             // The rows sit in neighbouring pairs such as 63 and 64 or 127 and 128, and the
             // columns at both ends, so a cell filed on the wrong side of a boundary would be
             // found at the wrong address or not at all.
             for (const std::uint32_t row : {0u, 1u, 62u, 63u, 64u, 65u, 127u, 128u, 65472u, 65535u})
                 for (const std::uint32_t column : {0u, 1u, 254u, 255u})
                     cells.push_back({row, column});
             return cells;
         }},
        {"random scatter with repeats",
         [](std::mt19937& aRandom) {
             std::uniform_int_distribution<std::uint32_t> row(0, kMaxRows - 1), column(0, kMaxColumns - 1);
             std::vector<CellAddress> cells;
             // 20000 draws fall on 2000 x 40 = 80000 addresses, dense enough for many repeats,
             // which exercise replacement.
             for (int i = 0; i < 20000; ++i)
                 cells.push_back({row(aRandom) % 2000, column(aRandom) % 40});
             // These draws range over the whole sheet, leaving most of them far from their
             // neighbours.
             for (int i = 0; i < 2000; ++i)
                 cells.push_back({row(aRandom), column(aRandom)});
             return cells;
         }},
    };
    for (const Pattern& pattern : patterns) {
        // Seeded anew for each pattern, so one pattern's data does not depend on those run before
        // it.
        std::mt19937 random(20240611);
        SheetCells cells;
        Model model;
        std::uint64_t payload = 0;
        const std::vector<CellAddress> addresses = pattern.addresses(random);
        for (const CellAddress address : addresses) {
            // The payload grows with each put, so no two puts store the same one and a replaced
            // cell can be told from the one replacing it.
            const StoredCell cell{++payload, 0, CellKind::Number};
            const std::optional<StoredCell> replaced = cells.Put(address, cell);
            // The model is looked up before it is updated, because Put must hand back the old
            // cell. If addresses repeat, say with payloads 5 and then 9, the second Put returns 5.
            const auto known = model.find(address);
            ASSERT_EQ(replaced.has_value(), known != model.end()) << pattern.name;
            if (replaced) {
                ASSERT_EQ(replaced->payload, known->second.payload) << pattern.name;
            }
            model[address] = cell;
        }
        ExpectSame(cells, model, random, pattern.name);
        // Erase every third cell put, some of them twice, and a few never put.
        for (std::size_t i = 0; i < addresses.size(); i += 3) {
            const std::optional<StoredCell> erased = cells.Erase(addresses[i]);
            // map::erase gives the number of cells removed, 0 or 1, so an address met a second
            // time must yield nothing from the store either.
            ASSERT_EQ(erased.has_value(), model.erase(addresses[i]) == 1) << pattern.name;
        }
        ExpectSame(cells, model, random, pattern.name);
        // This goes over every address, including those already erased; erasing an absent cell has
        // to be harmless for the store to end up empty.
        for (const CellAddress address : addresses)
            cells.Erase(address);
        EXPECT_EQ(cells.Count(), 0u) << pattern.name;
        EXPECT_FALSE(cells.UsedArea().has_value()) << pattern.name;
        EXPECT_EQ(cells.AllocatedBytes(), 0u) << pattern.name << ": an emptied sheet holds no memory";
    }
}

TEST(SheetCells, AWholeColumnWalkVisitsOnlyTheCellsStoredAndMayStopEarly)
{
    SheetCells cells;
    cells.Put({0, 0}, StoredCell::Number(1, 0));
    cells.Put({40000, 0}, StoredCell::Number(2, 0));
    cells.Put({kMaxRows - 1, 0}, StoredCell::Number(3, 0));
    cells.Put({5, 1}, StoredCell::Number(4, 0));
    int visits = 0;
    double sum = 0;
    // The area is column 0 alone, so the cell in column 1 with the value 4 is left out: 1 + 2 + 3
    // = 6 in three visits, however many empty rows lie between.
    cells.VisitByColumns({0, 0, kMaxRows - 1, 0}, [&](CellAddress, const StoredCell& aCell) {
        ++visits;
        sum += aCell.NumberValue();
    });
    EXPECT_EQ(visits, 3);
    EXPECT_EQ(sum, 6.0);

    std::vector<std::uint32_t> rows;
    // Here the callback returns a bool, and false ends the walk. It is true after row 0 and false
    // after row 5, so rows 40000 and kMaxRows - 1 are not reached.
    cells.VisitByRows(CellArea::WholeSheet(), [&](CellAddress anAddress, const StoredCell&) {
        rows.push_back(anAddress.row);
        return rows.size() < 2;
    });
    EXPECT_EQ(rows, (std::vector<std::uint32_t>{0, 5}));
}

TEST(SheetCells, MemoryFollowsTheCellsHeldNotTheSheetsExtent)
{
    SheetCells corners;
    corners.Put({0, 0}, StoredCell::Number(1, 0));
    corners.Put({kMaxRows - 1, kMaxColumns - 1}, StoredCell::Number(2, 0));
    // A store that set memory aside for the rows or columns between the two corners would go far
    // past this bound.
    EXPECT_LT(corners.AllocatedBytes(), 8u * 1024) << "two cells at opposite corners";

    SheetCells column;
    for (std::uint32_t row = 0; row < kMaxRows; ++row)
        column.Put({row, 0}, StoredCell::Number(row, 0));
    // Allows two bytes for each cell beyond the StoredCell itself, which must cover both the index
    // and any spare capacity left by growth.
    EXPECT_LT(column.AllocatedBytes(), kMaxRows * (sizeof(StoredCell) + 2)) << "a full column";

    SheetCells sparse; // one cell in every chunk of a column, put in row order
    for (std::uint32_t row = 0; row < kMaxRows; row += SheetCells::kChunkRows)
        sparse.Put({row, 0}, StoredCell::Number(row, 0));
    // The opposite extreme from the full column: each chunk holds one cell, so the fixed cost of a
    // chunk dominates, and 96 bytes must cover it together with the cell.
    EXPECT_LT(sparse.AllocatedBytes(), (kMaxRows / SheetCells::kChunkRows) * 96u) << "one cell per chunk";
}

// Put throws for an address just past the last row or column, while Find and Erase treat it as a
// cell that is not there.
TEST(SheetCells, CellsOutsideTheSheetAreRefusedAndNeverFound)
{
    SheetCells cells;
    EXPECT_THROW(cells.Put({kMaxRows, 0}, StoredCell::Number(1, 0)), std::out_of_range);
    EXPECT_THROW(cells.Put({0, kMaxColumns}, StoredCell::Number(1, 0)), std::out_of_range);
    // A refused Put must throw before it changes anything, the count included.
    EXPECT_EQ(cells.Count(), 0u);
    EXPECT_EQ(cells.Find({kMaxRows, 0}), nullptr);
    EXPECT_EQ(cells.Find({0, kMaxColumns}), nullptr);
    EXPECT_FALSE(cells.Erase({kMaxRows, 0}).has_value());
}

} // namespace
} // namespace wbs::test
