#pragma once
// A formula moved as the application copies or fills it into another cell: each relative row and
// column keeps its distance from the formula's cell, the absolute ones stay. A reference with a
// corner that would leave the sheet becomes #REF!: "Sheet2!#REF!" on another sheet, the error
// alone on the formula's own, as the application writes them. Areas are put back in order (a
// mixed $C1:A1 moved right may cross its absolute end).

#include "Server/Formula/SyntaxTree.h"

#include <cstdint>

namespace wbs::formula {

// aTree moved by aRows rows and aColumns columns (either may be negative), in place.
void MoveFormula(SyntaxTree& aTree, std::int64_t aRows, std::int64_t aColumns);

// The same on a copy.
SyntaxTree MovedFormula(const SyntaxTree& aTree, std::int64_t aRows, std::int64_t aColumns);

// aTree moved as a defined name's relative references move: by aRows rows and aColumns columns,
// round the sheet's edges (one row up from row 1 is the last row), never #REF!. A name keeps its
// relative references as seen from A1; a formula using it moves them to its own cell.
void WrapFormula(SyntaxTree& aTree, std::int64_t aRows, std::int64_t aColumns);

// How many characters a move can add to the formula's text at most: each reference may grow from
// its shortest corners to its longest ones, or to #REF!.
std::size_t MostGrowthOfMove(const SyntaxTree& aTree);

} // namespace wbs::formula
