#pragma once
// Turns a syntax tree into the program the evaluator runs, for a formula in a given cell.

#include "Server/Calc/CellAccess.h"
#include "Server/Calc/Program.h"
#include "Server/Formula/SyntaxTree.h"

#include <cstdint>

namespace wbs::calc {

// References to sheets that do not exist, and deleted ones, become #REF!; defined names #NAME?
// (the workbook has none); functions not computed here are marked so that they give #NAME?.
Program Compile(const formula::SyntaxTree& aTree, std::uint32_t aSheet, const CellAccess& aCells);

} // namespace wbs::calc
