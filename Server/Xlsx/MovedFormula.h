#pragma once
// A formula copied to another cell, as a shared formula of a package stands for its copies: the
// relative rows and columns of its references keep their distance from the formula's cell, the
// absolute ones stay. A reference moved off the sheet becomes #REF!.

#include "Server/Formula/SyntaxTree.h"

#include <cstdint>

namespace wbs::xlsx {

formula::SyntaxTree MovedFormula(const formula::SyntaxTree& aTree, std::int64_t aRows, std::int64_t aColumns);

} // namespace wbs::xlsx
