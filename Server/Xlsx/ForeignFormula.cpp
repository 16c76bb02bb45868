/*
 * Translates formula texts between the package formats and the form the formula front end uses.
 * The two readers scan their input once from left to right without parsing it, and CopyQuoted
 * carries quoted parts over whole, so a bracket, semicolon or prefix inside a text is not taken
 * for syntax. Writing goes the other way from a tree: function names are changed in a copy, and
 * WriteFormulaText produces the text. Malformed input is not reported by the readers; they pass on
 * what they find.
 */
#include "Server/Xlsx/ForeignFormula.h"

#include "Server/Formula/FormulaText.h"
#include "Server/Formula/FunctionTable.h"

#include <array>
#include <cctype>

namespace wbs::xlsx {
namespace {

// Functions the function table calls newer than .xls that .xlsx has had from its first version.
constexpr std::array<std::string_view, 5> kFirstXlsxFunctions{"AVERAGEIF", "AVERAGEIFS", "COUNTIFS", "IFERROR",
                                                              "SUMIFS"};
// Kept in lower case, because StartsWithIgnoringCase lowers only the text it tests, not the
// prefix.
constexpr std::array<std::string_view, 3> kFunctionPrefixes{"_xlfn.", "_xlws.", "_xludf."};

bool StartsWithIgnoringCase(std::string_view aText, std::string_view aPrefix)
{
    if (aText.size() < aPrefix.size())
        return false;
    for (std::size_t at = 0; at < aPrefix.size(); ++at)
        if (std::tolower(static_cast<unsigned char>(aText[at])) != aPrefix[at])
            return false;
    return true;
}

// Copies a quoted part ("text" or 'sheet name') starting at anAt, quotes doubled inside.
void CopyQuoted(std::string_view aText, std::size_t& anAt, std::string& anOut)
{
    // anAt must be on the opening quote and ends just past the closing one, or at the end of the
    // text when the quote is never closed.
    const char quote = aText[anAt];
    anOut.push_back(aText[anAt++]);
    while (anAt < aText.size()) {
        const char character = aText[anAt++];
        anOut.push_back(character);
        if (character == quote) {
            // Two quotes in a row stand for one inside the part, so both are copied and the part
            // goes on: "a""b" is a single text.
            if (anAt < aText.size() && aText[anAt] == quote) {
                anOut.push_back(aText[anAt++]);
                continue;
            }
            return;
        }
    }
}

// One part of an .ods reference: "$Sheet2.B3", ".A1", "'My Sheet'.A1" to its sheet and cell.
void SplitOdsAddress(std::string_view aPart, std::string& aSheet, std::string& aCell)
{
    // An empty sheet tells the caller that the part names none, as in ".A1".
    aSheet.clear();
    if (aPart.starts_with('$'))
        aPart.remove_prefix(1);
    std::size_t dot = std::string_view::npos;
    if (aPart.starts_with('\'')) {
        std::size_t at = 0;
        std::string quoted;
        CopyQuoted(aPart, at, quoted);
        // The quotes stay on the name, so it can be put before "!" as it is.
        aSheet = quoted;
        // The dot is expected right behind the closing quote, so a dot inside a name such as
        // 'v1.2' does not split it.
        dot = at;
    } else {
        dot = aPart.rfind('.');
        if (dot != std::string_view::npos)
            aSheet = std::string(aPart.substr(0, dot));
    }
    aCell = std::string(dot == std::string_view::npos ? aPart : aPart.substr(dot + 1));
}

// Writes the sheets once, before the cells: "$Sheet1.A1:$Sheet3.B2" becomes "Sheet1:Sheet3!A1:B2",
// "$Sheet1.A1:.B2" becomes "Sheet1!A1:B2", and ".A1:.B2" becomes "A1:B2".
std::string OdsReference(std::string_view aInside)
{
    const auto colon = aInside.find(':');
    std::string firstSheet;
    std::string firstCell;
    SplitOdsAddress(aInside.substr(0, colon), firstSheet, firstCell);
    if (colon == std::string_view::npos)
        return (firstSheet.empty() ? "" : firstSheet + "!") + firstCell;
    std::string lastSheet;
    std::string lastCell;
    SplitOdsAddress(aInside.substr(colon + 1), lastSheet, lastCell);
    std::string sheets = firstSheet;
    if (!lastSheet.empty() && lastSheet != firstSheet)
        sheets += ":" + lastSheet;
    return (sheets.empty() ? "" : sheets + "!") + firstCell + ":" + lastCell;
}

// A function missing from the table gets no prefix, so its name is written as the tree has it.
bool NeedsPrefix(std::string_view aName)
{
    const formula::FunctionInfo* function = formula::FindFunction(aName);
    if (!function || function->storage != formula::FunctionStorage::Future)
        return false;
    for (const std::string_view first : kFirstXlsxFunctions)
        if (first == function->name)
            return false;
    return true;
}

} // namespace

std::string FromXlsxFormula(std::string_view aFormula)
{
    std::string text = "=";
    text.reserve(aFormula.size() + 1);
    for (std::size_t at = 0; at < aFormula.size();) {
        const char character = aFormula[at];
        if (character == '"' || character == '\'') {
            CopyQuoted(aFormula, at, text);
            continue;
        }
        bool prefixed = false;
        // A prefix counts only where no letter or digit stands before it, so "my_xlfn.x" stays
        // whole. Stacked prefixes go one per round, as the second follows a dot:
        // "_xlfn._xlws.SORT(A1)" becomes "=SORT(A1)".
        if (character == '_' && (at == 0 || !std::isalnum(static_cast<unsigned char>(aFormula[at - 1]))))
            for (const std::string_view prefix : kFunctionPrefixes)
                if (StartsWithIgnoringCase(aFormula.substr(at), prefix)) {
                    at += prefix.size();
                    prefixed = true;
                    break;
                }
        if (!prefixed)
            text.push_back(aFormula[at++]);
    }
    return text;
}

std::string FromOdsFormula(std::string_view aFormula)
{
    // Both the "of:" and the "=" are optional, but they are taken off in this order, since the "="
    // comes second.
    if (StartsWithIgnoringCase(aFormula, "of:"))
        aFormula.remove_prefix(3);
    if (aFormula.starts_with('='))
        aFormula.remove_prefix(1);
    std::string text = "=";
    for (std::size_t at = 0; at < aFormula.size();) {
        const char character = aFormula[at];
        if (character == '"') {
            CopyQuoted(aFormula, at, text);
        } else if (character == '[') {
            std::size_t close = at + 1;
            // A quoted sheet name may contain "]", so it is skipped as a unit; only the position
            // CopyQuoted reaches is used, not its copy. Without a closing bracket the rest of the
            // formula is taken as the reference and the loop ends.
            while (close < aFormula.size() && aFormula[close] != ']') {
                if (aFormula[close] == '\'') {
                    std::string ignored;
                    CopyQuoted(aFormula, close, ignored);
                } else {
                    ++close;
                }
            }
            text += OdsReference(aFormula.substr(at + 1, close - at - 1));
            at = close + 1;
        } else {
            text.push_back(character == ';' ? ',' : character);
            ++at;
        }
    }
    return text;
}

std::string ToXlsxFormula(const formula::SyntaxTree& aTree)
{
    // The names are changed in a copy, so the caller's tree keeps the plain ones. CONCAT is
    // written as "_xlfn.CONCAT", while SUMIFS stays bare; FromXlsxFormula drops the prefix again.
    formula::SyntaxTree tree = aTree;
    for (formula::Node& node : tree.nodes)
        if (auto* call = std::get_if<formula::FunctionCall>(&node.payload); call && NeedsPrefix(call->name))
            call->name = std::string(formula::kFuturePrefix) + call->name;
    std::string text = formula::WriteFormulaText(tree);
    return text.substr(1);
}

} // namespace wbs::xlsx
