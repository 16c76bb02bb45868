/*
 * Files each area under a few tree nodes whose row blocks add up to its own, and answers a cell by
 * walking from its leaf up to the root. Removal only marks nodes and lowers the count. The entries
 * stay in place, and can still be found, until Purge takes them out.
 */
#include "Server/Calc/RangeIndex.h"

#include <algorithm>

namespace wbs::calc {

template <class Visit>
void RangeIndex::ForEachCoveringNode(const CellArea& anArea, Visit aVisit)
{
    std::uint32_t low = anArea.firstRow / kBlockRows + kLeaves;
    std::uint32_t high = anArea.lastRow / kBlockRows + kLeaves + 1;
    while (low < high) {
        // An odd low is a right child whose parent would also cover the block before the area, so
        // it is taken by itself. Blocks 0 to 2 become leaf 2 and the parent of leaves 0 and 1.
        if (low & 1)
            aVisit(low++);
        if (high & 1)
            aVisit(--high);
        low >>= 1;
        high >>= 1;
    }
}

void RangeIndex::Add(std::uint32_t aFormula, const CellArea& anArea)
{
    if (mNodes.empty())
        mNodes.resize(2 * kLeaves);
    ForEachCoveringNode(anArea, [&](std::uint32_t aNode) { mNodes[aNode].push_back(Entry{aFormula, anArea}); });
    ++mCount;
}

void RangeIndex::Remove(const CellArea& anArea)
{
    if (mNodes.empty())
        return;
    if (mMarked.empty())
        mMarked.resize(mNodes.size(), false);
    ForEachCoveringNode(anArea, [&](std::uint32_t aNode) {
        if (!mMarked[aNode]) {
            mMarked[aNode] = true;
            mMarkedNodes.push_back(aNode);
        }
    });
    --mCount;
}

void RangeIndex::Find(CellAddress aCell, std::vector<std::uint32_t>& aFormulas) const
{
    if (mCount == 0 || aCell.row >= kMaxRows)
        return;
    for (std::uint32_t node = aCell.row / kBlockRows + kLeaves; node >= 1; node >>= 1)
        for (const Entry& entry : mNodes[node])
            if (aCell.row >= entry.area.firstRow && aCell.row <= entry.area.lastRow &&
                aCell.column >= entry.area.firstColumn && aCell.column <= entry.area.lastColumn)
                aFormulas.push_back(entry.formula);
}

} // namespace wbs::calc
