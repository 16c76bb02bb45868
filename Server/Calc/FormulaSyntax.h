#pragma once
// Formulas checked against the spreadsheet's grammar before libixion sees them. libixion reads
// formulas token by token and leaves the grammar to the calculation, where "1 2" would become 12
// and an unclosed parenthesis would be forgiven; its reader also misreads numbers with an
// exponent ("1.5E+1") and has no way to write a quote inside a text.

#include <optional>
#include <string>
#include <string_view>

namespace wbs {

struct PreparedFormula {
    std::string text; // as libixion reads it correctly: numbers written out in full, TRUE as (1=1)
    bool logical;      // a comparison or logical function: its 1 or 0 means TRUE or FALSE
    bool reference;    // one cell reference and nothing else: its result is that cell's kind
};

// The formula (without its "=") made ready for libixion. Nothing when it is not well formed, or
// holds a text with a quote in it.
std::optional<PreparedFormula> FormulaForEngine(std::string_view aFormula);

} // namespace wbs
