#pragma once
// A rectangle of values read by position, as lookups and the -IF functions read their ranges: a
// reference of one area on one sheet, an array, or a single value.

#include "Server/Calc/CallContext.h"
#include "Server/Calc/Operand.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace wbs::calc {

class Grid {
public:
    // Nothing for a reference of several areas or sheets.
    static std::optional<Grid> Of(const CallContext& aContext, const Operand& anOperand);

    std::uint32_t Rows() const { return mRows; }
    std::uint32_t Columns() const { return mColumns; }
    // Positions outside the grid (a range of another's size reaching past the sheet) are empty.
    CellValue At(std::uint32_t aRow, std::uint32_t aColumn) const;
    // Every non-empty value with its position, in any order.
    void
    VisitNonEmpty(const std::function<void(std::uint32_t aRow, std::uint32_t aColumn, const CellView&)>& aVisit) const;
    // The same place and shape as this one would have with another size (SUMIF's sum range).
    Grid Resized(std::uint32_t aRows, std::uint32_t aColumns) const;
    const ReferenceValue* Reference() const { return mReference ? &*mReference : nullptr; }

private:
    const CallContext* mContext = nullptr;
    std::optional<ReferenceValue> mReference;
    const ArrayValue* mArray = nullptr;
    CellValue mSingle;
    std::uint32_t mRows = 1;
    std::uint32_t mColumns = 1;
};

} // namespace wbs::calc
