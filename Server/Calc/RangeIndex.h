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
    // Marks the nodes that hold the area; its formula's entries go at the next Purge.
    void Remove(const CellArea& anArea);
    // Drops the entries of every formula aRemoved names from the marked nodes, each node once.
    template <class Removed>
    void Purge(Removed aRemoved);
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
    std::vector<bool> mMarked;              // by node: holds an entry to purge
    std::vector<std::uint32_t> mMarkedNodes;
    std::size_t mCount = 0;
};

template <class Removed>
void RangeIndex::Purge(Removed aRemoved)
{
    for (const std::uint32_t node : mMarkedNodes) {
        mMarked[node] = false;
        auto& entries = mNodes[node];
        const std::size_t before = entries.size();
        std::erase_if(entries, [&](const Entry& anEntry) { return aRemoved(anEntry.formula); });
        if (entries.empty() && before > 0)
            std::vector<Entry>().swap(entries);
    }
    mMarkedNodes.clear();
}

} // namespace wbs::calc
