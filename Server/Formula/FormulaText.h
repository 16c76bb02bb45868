#pragma once
// The canonical text of a formula, as the application shows it: function names and references in
// upper case, numbers in their shortest exact form, texts in quotes with "" for a quote, the
// parentheses the user wrote kept and those the order of operations needs added, no spaces but
// the space of intersection ("=a1 +  10" reads back as "=A1+10").

#include "Server/Formula/SyntaxTree.h"

#include <string>

namespace wbs::formula {

// The text of a tree, "=" first. The text parses back to a tree that writes the same text.
std::string WriteFormulaText(const SyntaxTree& aTree);

// A number as a formula writes it: "10", "0.5", "1E+15", "1.5E-07"; exact, so that the text
// reads back as the same number.
std::string NumberText(double aNumber);
void AppendNumber(std::string& aText, double aNumber);

} // namespace wbs::formula
