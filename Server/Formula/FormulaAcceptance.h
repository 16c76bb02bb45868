#pragma once
// The one rule for accepting a formula, whoever enters it: the text parses, stays within the
// application's limits, and is kept in its canonical form.

#include "Server/Formula/ParseContext.h"
#include "Server/Formula/SyntaxTree.h"

#include <string>
#include <string_view>

namespace wbs::formula {

struct AcceptedFormula {
    SyntaxTree tree;
    std::string text; // canonical, "=" first: what the cell shows as its formula
};

// Raises FormulaError with the reason when the formula is refused (see ParseFormula); a formula
// whose canonical text would exceed 8192 characters is refused too.
AcceptedFormula AcceptFormula(std::string_view aText, const ParseContext& aContext = {});

// A tree made from an accepted one (moved to another cell, its sheets renamed) with its canonical
// text; refused as above when the text has grown past the limit.
AcceptedFormula AcceptTree(SyntaxTree aTree);

} // namespace wbs::formula
