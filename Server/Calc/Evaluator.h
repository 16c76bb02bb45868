#pragma once
// Runs a compiled formula: one pass over its postfix instructions with a stack of operands, so a
// formula nested as deep as its text allows needs no deeper call stack than a flat one.
// Functions take all their arguments evaluated (IF computes both branches); every function here
// is free of side effects, so only the time differs from evaluating a branch on demand.

#include "Server/Calc/CallContext.h"
#include "Server/Calc/Program.h"

#include <vector>

namespace wbs::calc {

class Evaluator {
public:
    // The formula's result as its cell shows it: a reference gives the value of its cell (or the
    // one implicit intersection picks), an array its first element, an empty cell 0.
    CellValue Evaluate(const Program& aProgram, const CellAccess& aCells, std::uint32_t aSheet, CellAddress aCell,
                       DynamicReferenceObserver* anObserver = nullptr);

private:
    std::vector<Operand> mStack; // kept between evaluations, so a recalculation allocates once
};

} // namespace wbs::calc
