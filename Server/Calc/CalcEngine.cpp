#include "Server/Calc/CalcEngine.h"

#include "Server/Calc/Compiler.h"
#include "Server/Calc/FunctionLibrary.h"

#include <algorithm>

namespace wbs::calc {
namespace {

// Dynamic references (INDIRECT, OFFSET) are ordered after the fact: a formula that read one not
// yet calculated is calculated again once the pass is done, up to this many times.
constexpr int kMaxPasses = 4;

} // namespace

CalcEngine::CalcEngine(CellAccess& aCells) : mCells(aCells) {}

bool CalcEngine::ComputesAllOf(const formula::SyntaxTree& aTree)
{
    return std::ranges::none_of(aTree.nodes, [](const formula::Node& aNode) {
        return aNode.kind == formula::NodeKind::Function &&
               !FindFunction(std::get<formula::FunctionCall>(aNode.payload).name);
    });
}

std::uint32_t CalcEngine::Place(std::uint32_t aSheet, CellAddress aCell, Program aProgram, bool aFrozen)
{
    Drop(aSheet, aCell);
    // Formulas written and replaced without a read in between: reclaim their numbers once they
    // are as many as half the table, so the table stays within twice the formulas held.
    if (mFree.empty() && mRemoved.size() >= std::max<std::size_t>(1024, mFormulas.size() / 2))
        Reclaim();
    std::uint32_t id = 0;
    if (!mFree.empty()) {
        id = mFree.back();
        mFree.pop_back();
    } else {
        id = static_cast<std::uint32_t>(mFormulas.size());
        mFormulas.emplace_back();
        mScratch.emplace_back();
        mQueued.push_back(false);
    }
    Formula& formula = mFormulas[id];
    formula = Formula{aSheet, aCell, std::move(aProgram), true, aFrozen};
    mScratch[id] = Scratch{};
    mFormulaAt.Slot(aSheet, aCell) = id;
    if (!aFrozen) {
        mGraph.Add(id, formula.program);
        if (formula.program.isVolatile)
            mVolatile.push_back(id);
    }
    return id;
}

void CalcEngine::Drop(std::uint32_t aSheet, CellAddress aCell)
{
    const std::uint32_t id = mFormulaAt.Get(aSheet, aCell);
    if (id == CellSlots::kNone)
        return;
    Formula& formula = mFormulas[id];
    const bool inGraph = !formula.frozen;
    if (inGraph)
        mGraph.Remove(id, formula.program);
    mVolatileRemoved = mVolatileRemoved || (inGraph && formula.program.isVolatile);
    formula = Formula{};
    mFormulaAt.Slot(aSheet, aCell) = CellSlots::kNone;
    // A number the graph still holds is not given again until it is purged (Reclaim). Queued or
    // volatile, the number stays listed; what reads those lists skips formulas no longer alive.
    (inGraph ? mRemoved : mFree).push_back(id);
}

void CalcEngine::Reclaim()
{
    mGraph.Flush();
    if (mVolatileRemoved)
        std::erase_if(mVolatile, [&](std::uint32_t anId) { return !mFormulas[anId].alive; });
    mVolatileRemoved = false;
    std::erase_if(mEntered, [&](std::uint32_t anId) { return !mFormulas[anId].alive; });
    std::erase_if(mPendingFormulas, [&](std::uint32_t anId) {
        if (mFormulas[anId].alive)
            return false;
        mQueued[anId] = false;
        return true;
    });
    mFree.insert(mFree.end(), mRemoved.begin(), mRemoved.end());
    mRemoved.clear();
}

// Each id is queued once until the next Calculate, so a cell written again and again before a read
// costs no more than once, and replacing a formula never searches the queue.
void CalcEngine::Queue(std::uint32_t aFormula)
{
    if (mQueued[aFormula])
        return;
    mQueued[aFormula] = true;
    mPendingFormulas.push_back(aFormula);
}

void CalcEngine::SetFormula(std::uint32_t aSheet, CellAddress aCell, const formula::SyntaxTree& aTree)
{
    const std::uint32_t id = Place(aSheet, aCell, Compile(aTree, aSheet, aCell, mCells), false);
    Queue(id);
    mEntered.push_back(id);
}

void CalcEngine::LoadFormula(std::uint32_t aSheet, CellAddress aCell, const formula::SyntaxTree& aTree, Loaded aLoaded)
{
    const bool frozen = !ComputesAllOf(aTree);
    const std::uint32_t id = Place(aSheet, aCell, Compile(aTree, aSheet, aCell, mCells), frozen);
    if (aLoaded == Loaded::KeepsResult || frozen)
        return;
    Queue(id);
    if (aLoaded == Loaded::LacksResult)
        mEntered.push_back(id);
}

void CalcEngine::SetConstant(std::uint32_t aSheet, CellAddress aCell)
{
    Drop(aSheet, aCell);
    if (mFree.size() + mRemoved.size() == mFormulas.size())
        return; // no formula left to depend on the cell
    mChangedCells.emplace_back(aSheet, aCell);
}

bool CalcEngine::IsFormula(std::uint32_t aSheet, CellAddress aCell) const
{
    return mFormulaAt.Get(aSheet, aCell) != CellSlots::kNone;
}

bool CalcEngine::HasPendingChanges() const { return !mPendingFormulas.empty() || !mChangedCells.empty(); }

std::size_t CalcEngine::Calculate()
{
    mEntered.clear(); // calculated with the rest
    return CalculatePending(nullptr, false);
}

std::size_t CalcEngine::CalculateEntered()
{
    std::size_t calculated = 0;
    // In the order entered: a formula filled down reads the one above it calculated already.
    for (const std::uint32_t id : mEntered) {
        const Formula& formula = mFormulas[id];
        if (!formula.alive || formula.frozen)
            continue;
        mCells.StoreResult(formula.sheet, formula.cell,
                           mEvaluator.Evaluate(formula.program, mCells, formula.sheet, formula.cell, nullptr));
        ++calculated;
    }
    mEntered.clear();
    return calculated;
}

std::size_t CalcEngine::CalculateWithin(std::uint32_t aSheet, const CellArea& anArea, bool anEveryFormula)
{
    const std::size_t entered = CalculateEntered();
    const Within within{aSheet, anArea};
    return entered + CalculatePending(&within, anEveryFormula);
}

std::size_t CalcEngine::CalculatePending(const Within* aWithin, bool anEveryFormula)
{
    if (!mRemoved.empty())
        Reclaim();
    if (!HasPendingChanges() && !anEveryFormula)
        return 0;
    std::vector<std::uint32_t>& roots = mRoots;
    roots.assign(mPendingFormulas.begin(), mPendingFormulas.end());
    for (const std::uint32_t id : mPendingFormulas)
        mQueued[id] = false;
    mPendingFormulas.clear();
    for (const auto& [sheet, cell] : mChangedCells)
        mGraph.Dependents(sheet, cell, roots);
    mChangedCells.clear();
    roots.insert(roots.end(), mVolatile.begin(), mVolatile.end());
    if (anEveryFormula && aWithin)
        for (std::uint32_t id = 0; id < mFormulas.size(); ++id)
            if (mFormulas[id].alive && mFormulas[id].sheet == aWithin->sheet &&
                aWithin->area.Contains(mFormulas[id].cell))
                roots.push_back(id);
    mCalculated = 0;
    for (int pass = 0; pass < kMaxPasses && !roots.empty(); ++pass) {
        RunPass(roots, aWithin);
        roots.swap(mStale);
        mStale.clear();
    }
    return mCalculated;
}

void CalcEngine::Visit(std::uint32_t aFormula)
{
    Scratch& scratch = mScratch[aFormula];
    scratch.stamp = mPass;
    scratch.index = scratch.low = mCounter++;
    scratch.onStack = true;
    scratch.selfReference = false;
    mTarjanStack.push_back(aFormula);
    const Formula& formula = mFormulas[aFormula];
    scratch.edgesBegin = static_cast<std::uint32_t>(mEdges.size());
    mGraph.Dependents(formula.sheet, formula.cell, mEdges);
    scratch.edgesEnd = static_cast<std::uint32_t>(mEdges.size());
    mFrames.emplace_back(aFormula, scratch.edgesBegin);
}

void CalcEngine::Order(std::uint32_t aRoot)
{
    Visit(aRoot);
    while (!mFrames.empty()) {
        auto& [formula, next] = mFrames.back();
        if (next < mScratch[formula].edgesEnd) {
            const std::uint32_t dependent = mEdges[next++];
            if (dependent == formula)
                mScratch[formula].selfReference = true;
            if (mScratch[dependent].stamp != mPass)
                Visit(dependent); // may move mFrames: nothing of the old frame is used after this
            else if (mScratch[dependent].onStack)
                mScratch[formula].low = std::min(mScratch[formula].low, mScratch[dependent].index);
            continue;
        }
        const std::uint32_t done = formula;
        mFrames.pop_back();
        if (!mFrames.empty()) {
            Scratch& parent = mScratch[mFrames.back().first];
            parent.low = std::min(parent.low, mScratch[done].low);
        }
        if (mScratch[done].low != mScratch[done].index)
            continue;
        // The root of a strongly connected group: its members are on the stack above it.
        std::uint32_t member = 0;
        do {
            member = mTarjanStack.back();
            mTarjanStack.pop_back();
            mScratch[member].onStack = false;
            mEmitted.push_back(member);
        } while (member != done);
        mGroupEnds.push_back(static_cast<std::uint32_t>(mEmitted.size()));
    }
}

void CalcEngine::RunPass(const std::vector<std::uint32_t>& aRoots, const Within* aWithin)
{
    ++mPass;
    mCounter = 0;
    mEdges.clear();
    mEmitted.clear();
    mGroupEnds.clear();
    for (const std::uint32_t root : aRoots)
        if (root < mFormulas.size() && mFormulas[root].alive && !mFormulas[root].frozen &&
            mScratch[root].stamp != mPass)
            Order(root);
    // Groups come out dependents first: calculate them the other way round.
    for (std::size_t group = mGroupEnds.size(); group-- > 0;) {
        const std::uint32_t begin = group == 0 ? 0 : mGroupEnds[group - 1];
        const std::uint32_t end = mGroupEnds[group];
        const bool circular = end - begin > 1 || mScratch[mEmitted[begin]].selfReference;
        for (std::uint32_t at = begin; at < end; ++at) {
            const std::uint32_t id = mEmitted[at];
            const Formula& formula = mFormulas[id];
            if (aWithin && (formula.sheet != aWithin->sheet || !aWithin->area.Contains(formula.cell))) {
                Queue(id); // outside: still to be calculated
                continue;
            }
            mCurrent = id;
            CellValue result = circular ? CellValue{0.0}
                                        : mEvaluator.Evaluate(formula.program, mCells, formula.sheet, formula.cell,
                                                              formula.program.dynamicReferences ? this : nullptr);
            mScratch[id].evaluated = mPass;
            mCells.StoreResult(formula.sheet, formula.cell, std::move(result));
            ++mCalculated;
        }
    }
    mCurrent = CellSlots::kNone;
}

// A formula with a dynamic reference read the area: if a formula there is still to be calculated
// in this pass, the reading one is calculated again after the pass.
void CalcEngine::Referenced(const SheetArea& anArea)
{
    const auto waiting = [&](std::uint32_t anId) {
        return anId != CellSlots::kNone && anId != mCurrent && mScratch[anId].stamp == mPass &&
               mScratch[anId].evaluated != mPass;
    };
    bool stale = false;
    if (anArea.area.CellCount() * (std::uint64_t{anArea.lastSheet} - anArea.firstSheet + 1) <= 4096) {
        for (std::uint32_t sheet = anArea.firstSheet; sheet <= anArea.lastSheet && !stale; ++sheet)
            for (std::uint32_t row = anArea.area.firstRow; row <= anArea.area.lastRow && !stale; ++row)
                for (std::uint32_t column = anArea.area.firstColumn; column <= anArea.area.lastColumn && !stale;
                     ++column)
                    stale = waiting(mFormulaAt.Get(sheet, CellAddress{row, column}));
    } else {
        for (const std::uint32_t id : mEmitted) {
            const Formula& formula = mFormulas[id];
            const CellArea& area = anArea.area;
            if (waiting(id) && formula.sheet >= anArea.firstSheet && formula.sheet <= anArea.lastSheet &&
                formula.cell.row >= area.firstRow && formula.cell.row <= area.lastRow &&
                formula.cell.column >= area.firstColumn && formula.cell.column <= area.lastColumn) {
                stale = true;
                break;
            }
        }
    }
    if (stale && mCurrent != CellSlots::kNone)
        mStale.push_back(mCurrent);
}

} // namespace wbs::calc
