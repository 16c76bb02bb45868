#pragma once
// The formula parser: text in, syntax tree out, with the application's operator precedence, from
// the tightest: the reference operators (: then the space of intersection then the , of union),
// the signs, %, ^, * and /, + and -, &, and the comparisons. Operators of one level associate to
// the left (2^3^2 is 64); a sign binds tighter than ^ (-2^2 is 4).
//
// The parser works with explicit stacks, never by recursion, so the depth of the input cannot
// exhaust the thread's stack, and its time is linear in the text's length.

#include "Server/Formula/ParseContext.h"
#include "Server/Formula/SyntaxTree.h"

#include <string_view>

namespace wbs::formula {

// The tree of a formula's text, "=" first. Raises FormulaError with the reason when the text does
// not parse, calls a known function with a wrong number of arguments, names a sheet that does not
// exist, or exceeds the limits of FormulaLimits.h.
SyntaxTree ParseFormula(std::string_view aText, const ParseContext& aContext = {});

// Whether a tree's node stands for a reference: what the reference operators take.
bool IsReferenceNode(const SyntaxTree& aTree, std::size_t aNode);

} // namespace wbs::formula
