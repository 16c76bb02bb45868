#pragma once
// Turns a syntax tree into the program the evaluator runs, for a formula in a given cell.

#include "Server/Calc/CellAccess.h"
#include "Server/Calc/Program.h"
#include "Server/Formula/SyntaxTree.h"

#include <cstdint>

namespace wbs::calc {

// References to sheets that do not exist, and deleted ones, become #REF!; defined names #NAME?
// (when the workbook defines none); functions not computed here are marked so that they give
// #NAME?. A defined name's relative references, kept as seen from A1, are taken from aCell.
Program Compile(const formula::SyntaxTree& aTree, std::uint32_t aSheet, CellAddress aCell, const CellAccess& aCells);

} // namespace wbs::calc
