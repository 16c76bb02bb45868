#pragma once
// A formula's tree: Excel's operator precedence applied to its tokens by recursive descent.

#include "Server/Xls/FormulaLexer.h"

#include <cstddef>
#include <vector>

namespace wbs::xls {

enum class NodeKind { Number, String, Bool, Error, Ref, Missing, Unary, Percent, Binary, Paren, Function };

struct Node {
    NodeKind kind;
    LexToken token;                 // the literal, operator or function name
    std::vector<std::size_t> args;  // child nodes
};

struct FormulaTree {
    std::vector<Node> nodes;
    std::size_t root = 0;
};

// The tree of a token list from LexFormula. Raises FormulaError.
FormulaTree ParseFormula(const std::vector<LexToken>& aTokens);

} // namespace wbs::xls
