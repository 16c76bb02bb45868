#pragma once
// Which formulas depend on which cells: a slot per referenced cell for single-cell references,
// and a range index per sheet for areas. Formulas are known by their number in the engine; the
// references are read from their programs, so the graph keeps no copy of them.

#include "Server/Calc/CellSlots.h"
#include "Server/Calc/Program.h"
#include "Server/Calc/RangeIndex.h"

#include <cstdint>
#include <vector>

namespace wbs::calc {

class DependencyGraph {
public:
    void Add(std::uint32_t aFormula, const Program& aProgram);
    void Remove(std::uint32_t aFormula, const Program& aProgram);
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
};

} // namespace wbs::calc
