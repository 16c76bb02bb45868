/*
 * Pairs a syntax tree with the canonical text written from it; text that is typed in gets parsed
 * first, and both ways in end at the same length check.
 */
#include "Server/Formula/FormulaAcceptance.h"

#include "Server/Formula/FormulaError.h"
#include "Server/Formula/FormulaLimits.h"
#include "Server/Formula/FormulaText.h"
#include "Server/Formula/Parser.h"
#include "Server/Formula/Utf16Length.h"

namespace wbs::formula {

AcceptedFormula AcceptFormula(std::string_view aText, const ParseContext& aContext)
{
    return AcceptTree(ParseFormula(aText, aContext));
}

AcceptedFormula AcceptTree(SyntaxTree aTree)
{
    AcceptedFormula accepted;
    accepted.tree = std::move(aTree);
    accepted.text = WriteFormulaText(accepted.tree);
    // The canonical text is measured, not the typed one, which may differ in length.
    if (Utf16Length(accepted.text) > kMaxFormulaLength)
        throw FormulaError("a formula may hold at most 8192 characters");
    return accepted;
}

} // namespace wbs::formula
