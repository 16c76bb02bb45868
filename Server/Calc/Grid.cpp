/*
 * Lets a reference, an array or a single value be read by zero-based row and column. Of chooses
 * the backing and sets the size, and At and VisitNonEmpty then branch on it: reference first, then
 * array, then the single value. A reference's cells are fetched through the context at the time of
 * the call and an array is only pointed to, so a grid must not outlive the context or the operand
 * it was made from.
 */
#include "Server/Calc/Grid.h"

#include <algorithm>

namespace wbs::calc {

std::optional<Grid> Grid::Of(const CallContext& aContext, const Operand& anOperand)
{
    Grid grid;
    grid.mContext = &aContext;
    if (const ReferenceValue* reference = std::get_if<ReferenceValue>(&anOperand)) {
        if (!reference->IsSingleArea())
            return std::nullopt;
        grid.mReference = *reference;
        grid.mRows = static_cast<std::uint32_t>(reference->first.area.RowCount());
        grid.mColumns = static_cast<std::uint32_t>(reference->first.area.ColumnCount());
    } else if (const ArrayValue* array = std::get_if<ArrayValue>(&anOperand)) {
        grid.mArray = array;
        grid.mRows = array->rows;
        grid.mColumns = array->columns;
    } else {
        grid.mSingle = aContext.Scalar(anOperand);
    }
    return grid;
}

CellValue Grid::At(std::uint32_t aRow, std::uint32_t aColumn) const
{
    if (aRow >= mRows || aColumn >= mColumns)
        return std::monostate{};
    if (mReference) {
        const CellArea& area = mReference->first.area;
        // Added in 64 bits so that the sum cannot wrap round to a cell near the top of the sheet.
        const std::uint64_t row = std::uint64_t{area.firstRow} + aRow;
        const std::uint64_t column = std::uint64_t{area.firstColumn} + aColumn;
        if (row >= kMaxRows || column >= kMaxColumns)
            return std::monostate{};
        return mContext->ValueAt(mReference->first.firstSheet,
                                 CellAddress{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column)});
    }
    if (mArray)
        return mArray->At(aRow, aColumn);
    return mSingle;
}

void Grid::VisitNonEmpty(const std::function<void(std::uint32_t, std::uint32_t, const CellView&)>& aVisit) const
{
    if (mReference) {
        const CellArea& area = mReference->first.area;
        // Clipped to the sheet, as a resized grid may count rows and columns past its edge.
        // Positions are still handed out relative to the area's first cell.
        const CellArea onSheet{area.firstRow, area.firstColumn,
                               std::min<std::uint32_t>(area.firstRow + mRows - 1, kMaxRows - 1),
                               std::min<std::uint32_t>(area.firstColumn + mColumns - 1, kMaxColumns - 1)};
        mContext->Cells().VisitValues(mReference->first.firstSheet, onSheet,
                                      [&](CellAddress aCell, const CellView& aValue) {
                                          aVisit(aCell.row - area.firstRow, aCell.column - area.firstColumn, aValue);
                                      });
        return;
    }
    for (std::uint32_t row = 0; row < mRows; ++row)
        for (std::uint32_t column = 0; column < mColumns; ++column) {
            const CellValue& value = mArray ? mArray->At(row, column) : mSingle;
            // The cases are the value's variant index: number, text, Boolean, error; an empty
            // value falls to the default and is skipped. Text goes out as a view into the value,
            // so a visitor that keeps it must copy it.
            switch (value.index()) {
            case 1: aVisit(row, column, std::get<double>(value)); break;
            case 2: aVisit(row, column, std::string_view(std::get<std::string>(value))); break;
            case 3: aVisit(row, column, std::get<bool>(value)); break;
            case 4: aVisit(row, column, std::get<CellError>(value)); break;
            default: break;
            }
        }
}

Grid Grid::Resized(std::uint32_t aRows, std::uint32_t aColumns) const
{
    Grid resized = *this;
    if (mReference) {
        // The size stays as asked while the area is clipped: five rows starting at the sheet's
        // last but one give Rows() 5 and an area of two rows, and At answers empty for the other
        // three.
        resized.mRows = aRows;
        resized.mColumns = aColumns;
        CellArea& area = resized.mReference->first.area;
        area.lastRow =
            static_cast<std::uint32_t>(std::min<std::uint64_t>(std::uint64_t{area.firstRow} + aRows - 1, kMaxRows - 1));
        area.lastColumn = static_cast<std::uint32_t>(
            std::min<std::uint64_t>(std::uint64_t{area.firstColumn} + aColumns - 1, kMaxColumns - 1));
    }
    return resized;
}

} // namespace wbs::calc
