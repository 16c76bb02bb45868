/*
 * Turns an operand of a formula into what a function can work with: one value, a walk over cells,
 * or a grid of values. Scalar and AsArray choose by the kind of operand, and AsArray falls back on
 * Scalar for whatever is neither a reference nor an array. Cell contents come from the store at
 * the moment of the call, and failures come back as error values in the result, not as exceptions.
 */
#include "Server/Calc/CallContext.h"

namespace wbs::calc {

CellValue CallContext::Scalar(const Operand& anOperand) const
{
    switch (anOperand.index()) {
    case 0: return std::get<CellValue>(anOperand);
    case 1: {
        const ReferenceValue& reference = std::get<ReferenceValue>(anOperand);
        if (!reference.IsSingleArea())
            return CellError::Value;
        const CellArea& area = reference.first.area;
        const std::uint32_t sheet = reference.first.firstSheet;
        if (area.IsSingleCell())
            return ValueAt(sheet, area.TopLeft());
        // Implicit intersection with the formula's own row or column, on its own sheet only.
        if (sheet != mSheet)
            return CellError::Value;
        // For a formula in C7, A1:A10 gives A7, while A1:A5 does not reach row 7 and ends in
        // #VALUE!.
        if (area.firstColumn == area.lastColumn && mCell.row >= area.firstRow && mCell.row <= area.lastRow)
            return ValueAt(sheet, CellAddress{mCell.row, area.firstColumn});
        if (area.firstRow == area.lastRow && mCell.column >= area.firstColumn && mCell.column <= area.lastColumn)
            return ValueAt(sheet, CellAddress{area.firstRow, mCell.column});
        return CellError::Value;
    }
    case 2: {
        const ArrayValue& array = std::get<ArrayValue>(anOperand);
        return array.values.empty() ? CellValue{CellError::Value} : array.values.front();
    }
    default: return std::monostate{};
    }
}

// Areas are taken in the reference's order and sheets in ascending order, both ends included.
// Nothing removes duplicates, so a cell lying in two areas of the reference is visited twice.
void CallContext::VisitCells(const ReferenceValue& aReference, const std::function<void(const CellView&)>& aVisit) const
{
    for (std::size_t index = 0; index < aReference.AreaCount(); ++index) {
        const SheetArea& area = aReference.Area(index);
        for (std::uint32_t sheet = area.firstSheet; sheet <= area.lastSheet; ++sheet)
            mCells.VisitValues(sheet, area.area, [&](CellAddress, const CellView& aValue) { aVisit(aValue); });
    }
}

ArrayValue CallContext::AsArray(const Operand& anOperand) const
{
    if (const ArrayValue* array = std::get_if<ArrayValue>(&anOperand))
        return *array;
    if (const ReferenceValue* reference = std::get_if<ReferenceValue>(&anOperand)) {
        if (!reference->IsSingleArea())
            return ArrayValue{1, 1, {CellError::Value}};
        const CellArea& area = reference->first.area;
        // Tested before the resize below, so an oversized reference costs no memory: 64 whole
        // columns are exactly 4,194,304 cells and pass, 65 give #NUM!.
        if (area.CellCount() > kMaxArrayCells)
            return ArrayValue{1, 1, {CellError::Num}};
        ArrayValue array{
            static_cast<std::uint32_t>(area.RowCount()), static_cast<std::uint32_t>(area.ColumnCount()), {}};
        // The store reports filled cells alone, in any order, so the grid starts out all empty and
        // each value is put at its own place. In B2:D4, three columns wide, C3 goes to 1 * 3 + 1 =
        // 4.
        array.values.resize(area.CellCount());
        mCells.VisitValues(reference->first.firstSheet, area, [&](CellAddress aCell, const CellView& aValue) {
            array.values[std::size_t{aCell.row - area.firstRow} * array.columns + (aCell.column - area.firstColumn)] =
                ToValue(aValue);
        });
        return array;
    }
    return ArrayValue{1, 1, {Scalar(anOperand)}};
}

} // namespace wbs::calc
