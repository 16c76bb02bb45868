#pragma once
// Formulas checked against the spreadsheet's grammar before libixion sees them. libixion reads
// formulas token by token and leaves the grammar to the calculation, where "1 2" would become 12
// and an unclosed parenthesis would be forgiven; its reader also misreads numbers with an
// exponent ("1.5E+1") and has no way to write a quote inside a text.

#include <optional>
#include <string>
#include <string_view>

namespace wbs {

// The formula (without its "=") as libixion reads it correctly: numbers written out in full.
// Nothing when the formula is not well formed, or holds a text with a quote in it.
std::optional<std::string> FormulaForEngine(std::string_view aFormula);

} // namespace wbs
