#pragma once
// Which formulas depend on which cells: a slot per referenced cell for single-cell references,
// and a range index per sheet for areas. Formulas are known by their number in the engine; the
// references are read from their programs, so the graph keeps no copy of them.
//
// Removal is taken in bulk: Remove marks the formula and the lists and index nodes it was in, and
// Flush purges each marked one once. So replacing every formula of a column that all read A1 (or
// A1:A10) costs what the list holds once, not once per formula: searching the list at each removal
// made rewriting n formulas that share a reference cost n^2/2.

#include "Server/Calc/CellSlots.h"
#include "Server/Calc/Program.h"
#include "Server/Calc/RangeIndex.h"

#include <cstdint>
#include <vector>

namespace wbs::calc {

class DependencyGraph {
public:
    void Add(std::uint32_t aFormula, const Program& aProgram);
    // Until the next Flush the formula's number must not be given to another formula, and
    // Dependents must not be asked.
    void Remove(std::uint32_t aFormula, const Program& aProgram);
    // Purges what was removed; the numbers of the removed formulas may be used again afterwards.
    void Flush();
    bool HasRemovals() const { return !mRemovedFormulas.empty(); }
    // Appends the formulas that refer to the cell, once per reference (a formula may repeat).
    void Dependents(std::uint32_t aSheet, CellAddress aCell, std::vector<std::uint32_t>& aFormulas) const;

private:
    // A cell's slot holds its one dependent, or (with the top bit set) the index of a list of them.
    static constexpr std::uint32_t kListBit = 0x80000000u;

    void AddCell(std::uint32_t aFormula, std::uint32_t aSheet, CellAddress aCell);
    void RemoveCell(std::uint32_t aFormula, std::uint32_t aSheet, CellAddress aCell);
    RangeIndex& Ranges(std::uint32_t aSheet);

    CellSlots mCells;
    std::vector<std::vector<std::uint32_t>> mLists;
    std::vector<std::uint32_t> mFreeLists;
    std::vector<RangeIndex> mRanges; // by sheet

    // Removed and not yet purged.
    std::vector<bool> mRemoved; // by formula
    std::vector<std::uint32_t> mRemovedFormulas;
    std::vector<bool> mListMarked; // by list
    struct MarkedList {
        std::uint32_t list;
        std::uint32_t sheet;
        CellAddress cell; // whose slot holds the list
    };
    std::vector<MarkedList> mMarkedLists;
};

} // namespace wbs::calc
