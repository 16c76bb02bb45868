#pragma once
// The workbook's formula calculation. The engine keeps each formula compiled and the graph of
// what depends on what; the cells themselves stay in the store, read and written through
// CellAccess. A change marks what depends on it; Calculate() recalculates exactly the formulas
// reached from the changes, in dependency order, with work linear in the cells reached and no
// recursion (the order comes from an iterative Tarjan walk, so a chain of a million cells needs no
// deeper stack than a chain of ten).
//
// Circular references: the spreadsheet, with iterative calculation off (its default), warns and
// shows 0 in the cells of a cycle. So here: every formula of a strongly connected group (or one
// that refers to itself) gets the result 0, and what depends on the group is calculated from
// those zeros.

#include "Server/Calc/CallContext.h"
#include "Server/Calc/CellAccess.h"
#include "Server/Calc/DependencyGraph.h"
#include "Server/Calc/Evaluator.h"
#include "Server/Calc/Program.h"
#include "Server/Formula/SyntaxTree.h"

#include <cstdint>
#include <vector>

namespace wbs::calc {

class CalcEngine final : private DynamicReferenceObserver {
public:
    explicit CalcEngine(CellAccess& aCells);
    CalcEngine(const CalcEngine&) = delete;
    CalcEngine& operator=(const CalcEngine&) = delete;

    // A formula entered in a cell, replacing what the cell held; calculated at the next Calculate(),
    // or by itself at the next CalculateEntered().
    void SetFormula(std::uint32_t aSheet, CellAddress aCell, const formula::SyntaxTree& aTree);
    // What a formula read from a file is to get: the result the file cached, kept until something
    // it depends on changes; a calculation at the next Calculate() (the sheets changed); or one at
    // the next CalculateEntered() too (the file stored no result).
    enum class Loaded : std::uint8_t { KeepsResult, Recalculate, LacksResult };
    // A formula read from a file. One that calls a function not computed here keeps its cached
    // result for good.
    void LoadFormula(std::uint32_t aSheet, CellAddress aCell, const formula::SyntaxTree& aTree, Loaded aLoaded);
    // The cell now holds a constant or nothing (its formula, if any, is gone).
    void SetConstant(std::uint32_t aSheet, CellAddress aCell);

    bool IsFormula(std::uint32_t aSheet, CellAddress aCell) const;
    bool HasPendingChanges() const;
    // Recalculates what the changes since the last call reach, storing each result in the store.
    // Returns the number of formulas calculated.
    std::size_t Calculate();
    // Manual calculation, as the application's: the formulas entered (or read without a result)
    // since the last calculation are calculated each by itself, from what the cells hold now;
    // what depends on them, or on cells changed, waits for a Calculate().
    std::size_t CalculateEntered();
    // Worksheet.Calculate and Range.Calculate: of what Calculate() would calculate, only the
    // formulas inside anArea of aSheet are calculated, and with anEveryFormula every formula there
    // as well; what lies outside keeps waiting.
    std::size_t CalculateWithin(std::uint32_t aSheet, const CellArea& anArea, bool anEveryFormula);

    // Whether every function the formula calls is computed by this engine.
    static bool ComputesAllOf(const formula::SyntaxTree& aTree);

private:
    struct Formula {
        std::uint32_t sheet = 0;
        CellAddress cell;
        Program program;
        bool alive = false;
        bool frozen = false; // keeps its cached result: it calls a function not computed here
    };
    struct Scratch {
        std::uint32_t stamp = 0;     // the pass that reached it
        std::uint32_t evaluated = 0; // the pass that calculated it
        std::uint32_t index = 0;
        std::uint32_t low = 0;
        std::uint32_t edgesBegin = 0;
        std::uint32_t edgesEnd = 0;
        bool onStack = false;
        bool selfReference = false;
    };

    std::uint32_t Place(std::uint32_t aSheet, CellAddress aCell, Program aProgram, bool aFrozen);
    void Drop(std::uint32_t aSheet, CellAddress aCell);
    void Queue(std::uint32_t aFormula);
    void Reclaim();
    struct Within {
        std::uint32_t sheet = 0;
        CellArea area;
    };
    std::size_t CalculatePending(const Within* aWithin, bool anEveryFormula);
    void RunPass(const std::vector<std::uint32_t>& aRoots, const Within* aWithin);
    void Visit(std::uint32_t aFormula);
    void Order(std::uint32_t aRoot);
    void Referenced(const SheetArea& anArea) override;

    CellAccess& mCells;
    DependencyGraph mGraph;
    Evaluator mEvaluator;
    std::vector<Formula> mFormulas;
    std::vector<std::uint32_t> mFree;
    std::vector<std::uint32_t> mRemoved; // dropped, still in the graph until the next Reclaim
    bool mVolatileRemoved = false;       // one of them is in mVolatile
    CellSlots mFormulaAt;

    // Waiting for the next Calculate().
    std::vector<std::uint32_t> mPendingFormulas;
    std::vector<bool> mQueued; // by formula: in mPendingFormulas
    std::vector<std::pair<std::uint32_t, CellAddress>> mChangedCells;
    std::vector<std::uint32_t> mVolatile;
    std::vector<std::uint32_t> mEntered; // for CalculateEntered(): entered since the last calculation

    // One pass of Calculate().
    std::vector<std::uint32_t> mRoots;
    std::vector<Scratch> mScratch;
    std::uint32_t mPass = 0;
    std::uint32_t mCounter = 0;
    std::vector<std::uint32_t> mEdges;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> mFrames; // formula, next edge
    std::vector<std::uint32_t> mTarjanStack;
    std::vector<std::uint32_t> mEmitted;       // members of each group, dependents first
    std::vector<std::uint32_t> mGroupEnds;     // where each group ends in mEmitted
    std::vector<std::uint32_t> mStale;         // read a formula not yet calculated
    std::uint32_t mCurrent = CellSlots::kNone; // the formula being calculated
    std::size_t mCalculated = 0;
};

} // namespace wbs::calc
