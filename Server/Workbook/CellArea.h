/*
 * Derives size, membership and equality from four inclusive, 0-based bounds, which must already be
 * in order, first no greater than last, as nothing here checks it.
 */
#pragma once
// A rectangle of cells on one sheet, 0-based and inclusive, as a Range object covers it.

#include "Server/Workbook/CellValue.h"

#include <cstdint>

namespace wbs {

struct CellArea {
    // The defaults cover A1 alone; bounds in order cannot express an area without cells.
    std::uint32_t firstRow = 0;
    std::uint32_t firstColumn = 0;
    std::uint32_t lastRow = 0;
    std::uint32_t lastColumn = 0;

    static CellArea Single(std::uint32_t aRow, std::uint32_t aColumn) { return {aRow, aColumn, aRow, aColumn}; }
    static CellArea WholeSheet() { return {0, 0, kMaxRows - 1, kMaxColumns - 1}; }

    // Both ends count, so rows 2 to 4 are 4 - 2 + 1 = 3. Widening comes before the arithmetic,
    // which keeps the sum and the product in CellCount in 64 bits.
    std::uint64_t RowCount() const { return std::uint64_t{lastRow} - firstRow + 1; }
    std::uint64_t ColumnCount() const { return std::uint64_t{lastColumn} - firstColumn + 1; }
    std::uint64_t CellCount() const { return RowCount() * ColumnCount(); }
    bool IsSingleCell() const { return firstRow == lastRow && firstColumn == lastColumn; }
    CellAddress TopLeft() const { return {firstRow, firstColumn}; }
    bool Contains(CellAddress aCell) const
    {
        return aCell.row >= firstRow && aCell.row <= lastRow && aCell.column >= firstColumn &&
               aCell.column <= lastColumn;
    }
    friend bool operator==(const CellArea&, const CellArea&) = default;
};

} // namespace wbs
