/*
 * Maps cells to the formulas that read them, taking the references from each compiled program.
 * Single cells go through a slot that holds one formula number directly and moves to a shared list
 * when a second arrives; larger areas go to the sheet's RangeIndex. Remove clears a direct slot at
 * once but only marks formulas and lists, and Flush then erases the marked entries together.
 * Dependents joins both sources for one cell.
 */
#include "Server/Calc/DependencyGraph.h"

#include <algorithm>

namespace wbs::calc {
namespace {

// A reference spanning several sheets is visited once per sheet, both ends included: sheets 2 to 4
// give three visits with the same area.
template <class Visit>
void ForEachReference(const Program& aProgram, Visit aVisit)
{
    for (const Instruction& instruction : aProgram.code) {
        if (instruction.code != OpCode::Reference)
            continue;
        const PackedArea& packed = instruction.payload.area;
        const CellArea area{packed.firstRow, packed.firstColumn, packed.lastRow, packed.lastColumn};
        for (std::uint32_t sheet = packed.firstSheet; sheet <= packed.lastSheet; ++sheet)
            aVisit(sheet, area);
    }
}

} // namespace

RangeIndex& DependencyGraph::Ranges(std::uint32_t aSheet)
{
    if (aSheet >= mRanges.size())
        mRanges.resize(aSheet + 1);
    return mRanges[aSheet];
}

void DependencyGraph::Add(std::uint32_t aFormula, const Program& aProgram)
{
    ForEachReference(aProgram, [&](std::uint32_t aSheet, const CellArea& anArea) {
        if (anArea.IsSingleCell())
            AddCell(aFormula, aSheet, anArea.TopLeft());
        else
            Ranges(aSheet).Add(aFormula, anArea);
    });
}

void DependencyGraph::Remove(std::uint32_t aFormula, const Program& aProgram)
{
    if (aFormula >= mRemoved.size())
        mRemoved.resize(aFormula + 1, false);
    // The flag keeps a formula from being listed twice when Remove is called again before the
    // flush.
    if (!mRemoved[aFormula]) {
        mRemoved[aFormula] = true;
        mRemovedFormulas.push_back(aFormula);
    }
    ForEachReference(aProgram, [&](std::uint32_t aSheet, const CellArea& anArea) {
        if (anArea.IsSingleCell())
            RemoveCell(aFormula, aSheet, anArea.TopLeft());
        else
            Ranges(aSheet).Remove(anArea);
    });
}

void DependencyGraph::Flush()
{
    // mRemoved grows only in Remove, so a formula numbered beyond its end has not been removed.
    const auto removed = [&](std::uint32_t aFormula) { return aFormula < mRemoved.size() && mRemoved[aFormula]; };
    for (const MarkedList& marked : mMarkedLists) {
        mListMarked[marked.list] = false;
        auto& formulas = mLists[marked.list];
        std::erase_if(formulas, removed);
        if (formulas.size() > 1)
            continue;
        // One dependent or none: the slot holds it again, and the list is free.
        mCells.Slot(marked.sheet, marked.cell) = formulas.empty() ? CellSlots::kNone : formulas.front();
        // Emptying the list before it is freed also returns its memory. For example, {4, 7, 9}
        // without 4 and 9 leaves 7 in the slot and the list's index ready for reuse.
        formulas.clear();
        formulas.shrink_to_fit();
        mFreeLists.push_back(marked.list);
    }
    mMarkedLists.clear();
    for (RangeIndex& ranges : mRanges)
        ranges.Purge(removed);
    // The flags are reset only after lists and ranges are purged, since both purges consult them.
    // Going through mRemovedFormulas avoids clearing the whole vector.
    for (const std::uint32_t formula : mRemovedFormulas)
        mRemoved[formula] = false;
    mRemovedFormulas.clear();
}

void DependencyGraph::AddCell(std::uint32_t aFormula, std::uint32_t aSheet, CellAddress aCell)
{
    std::uint32_t& slot = mCells.Slot(aSheet, aCell);
    if (slot == CellSlots::kNone) {
        slot = aFormula;
        return;
    }
    // The top bit tells a list index from a formula number, so formula numbers must stay below
    // 0x80000000.
    if ((slot & kListBit) == 0) {
        std::uint32_t list = 0;
        if (!mFreeLists.empty()) {
            list = mFreeLists.back();
            mFreeLists.pop_back();
        } else {
            list = static_cast<std::uint32_t>(mLists.size());
            mLists.emplace_back();
        }
        mLists[list] = {slot};
        slot = list | kListBit;
    }
    // Duplicates are kept: a formula that reads the same cell twice turns its own slot into a list
    // holding its number twice, and the flush erases both.
    mLists[slot & ~kListBit].push_back(aFormula);
}

void DependencyGraph::RemoveCell(std::uint32_t aFormula, std::uint32_t aSheet, CellAddress aCell)
{
    std::uint32_t& slot = mCells.Slot(aSheet, aCell);
    if (slot == CellSlots::kNone)
        return;
    if ((slot & kListBit) == 0) {
        if (slot == aFormula)
            slot = CellSlots::kNone;
        return;
    }
    const std::uint32_t list = slot & ~kListBit;
    if (list >= mListMarked.size())
        mListMarked.resize(mLists.size(), false);
    // Many formulas may leave one list before a flush; marking it once means it is scanned once.
    // The sheet and cell are kept so that Flush can find the slot again.
    if (!mListMarked[list]) {
        mListMarked[list] = true;
        mMarkedLists.push_back(MarkedList{list, aSheet, aCell});
    }
}

void DependencyGraph::Dependents(std::uint32_t aSheet, CellAddress aCell, std::vector<std::uint32_t>& aFormulas) const
{
    const std::uint32_t slot = mCells.Get(aSheet, aCell);
    if (slot != CellSlots::kNone) {
        if ((slot & kListBit) == 0)
            aFormulas.push_back(slot);
        else
            aFormulas.insert(aFormulas.end(), mLists[slot & ~kListBit].begin(), mLists[slot & ~kListBit].end());
    }
    // mRanges reaches only as far as the highest sheet asked for through Ranges, so a later sheet
    // has no areas to search.
    if (aSheet < mRanges.size())
        mRanges[aSheet].Find(aCell, aFormulas);
}

} // namespace wbs::calc
