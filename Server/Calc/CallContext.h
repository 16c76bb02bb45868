#pragma once
// What a function sees of the formula being calculated: the cells, the formula's own place, and
// the rules that turn an argument into values.

#include "Server/Calc/CellAccess.h"
#include "Server/Calc/Operand.h"

#include <cstdint>
#include <functional>
#include <optional>

namespace wbs::calc {

// Told of every reference INDIRECT or OFFSET makes, so the engine can order what they read.
class DynamicReferenceObserver {
public:
    virtual ~DynamicReferenceObserver() = default;
    virtual void Referenced(const SheetArea& anArea) = 0;
};

class CallContext {
public:
    CallContext(const CellAccess& aCells, std::uint32_t aSheet, CellAddress aCell, DynamicReferenceObserver* anObserver)
        : mCells(aCells), mSheet(aSheet), mCell(aCell), mObserver(anObserver)
    {}

    const CellAccess& Cells() const { return mCells; }
    std::uint32_t Sheet() const { return mSheet; }
    CellAddress Cell() const { return mCell; }
    bool Date1904() const { return mCells.Date1904(); }

    // The one value an operand gives where a single value is expected: a one-cell reference its
    // cell; a column (row) of cells the one in the formula's row (column), by implicit
    // intersection, else #VALUE!; an array its first element; a left-out argument empty.
    CellValue Scalar(const Operand& anOperand) const;

    CellValue ValueAt(std::uint32_t aSheet, CellAddress aCell) const { return ToValue(mCells.Value(aSheet, aCell)); }

    // Calls aVisit for each non-empty cell of each area of the reference.
    void VisitCells(const ReferenceValue& aReference, const std::function<void(const CellView&)>& aVisit) const;

    // The values of a reference's single area, or of an array, row by row (empty cells included).
    ArrayValue AsArray(const Operand& anOperand) const;

    void NoteDynamicReference(const SheetArea& anArea) const
    {
        if (mObserver)
            mObserver->Referenced(anArea);
    }

private:
    const CellAccess& mCells;
    std::uint32_t mSheet;
    CellAddress mCell;
    DynamicReferenceObserver* mObserver;
};

// The largest array a formula may make from a reference (a whole column is 65,536 cells); larger
// ones give #NUM! rather than exhausting memory.
constexpr std::uint64_t kMaxArrayCells = std::uint64_t{1} << 22;

} // namespace wbs::calc
