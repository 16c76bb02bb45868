#pragma once
// The formulas that refer to areas of a sheet, found by the cell that changed: an interval index
// over rows (a segment tree of 16-row blocks, walked bottom-up without recursion), each area
// filed under the O(log rows) tree nodes that cover its rows, then checked by column. A query
// visits the 13 nodes above its row; registering or dropping an area touches at most 24.

#include "Server/Workbook/CellArea.h"

#include <cstdint>
#include <vector>

namespace wbs::calc {

class RangeIndex {
public:
    void Add(std::uint32_t aFormula, const CellArea& anArea);
    void Remove(std::uint32_t aFormula, const CellArea& anArea);
    // Appends every formula with an area holding the cell (once per such area).
    void Find(CellAddress aCell, std::vector<std::uint32_t>& aFormulas) const;
    bool Empty() const { return mCount == 0; }

private:
    struct Entry {
        std::uint32_t formula;
        CellArea area;
    };
    static constexpr std::uint32_t kBlockRows = 16;
    static constexpr std::uint32_t kLeaves = kMaxRows / kBlockRows;

    template <class Visit>
    static void ForEachCoveringNode(const CellArea& anArea, Visit aVisit);

    std::vector<std::vector<Entry>> mNodes; // 2 * kLeaves, made at the first area
    std::size_t mCount = 0;
};

} // namespace wbs::calc
