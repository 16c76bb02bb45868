/*
 * Turns the name records of a file into the workbook's defined names. ResolveNameScopes() runs
 * first: it translates each record's sheet place into a sheet number of the model and notes which
 * names are hidden by a sheet's own. DefineFileNames() relies on those scopes to read the
 * definitions, then leaves out the names that cannot be kept together with those that call them.
 * Both match records and aLinks.names by position, so neither list may be reordered in between.
 */
#include "Server/Xls/FileNames.h"

#include "Server/Formula/FormulaText.h"
#include "Server/Formula/TreeRules.h"
#include "Server/Xls/WorkbookGlobals.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <utility>

namespace wbs::xls {
namespace {

// The cast matters: tolower() is undefined for negative values, which bytes above 127 have where
// char is signed.
std::string LowerCase(std::string aText)
{
    for (char& character : aText)
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    return aText;
}

} // namespace

void ResolveNameScopes(std::vector<NameRecord>& aRecords, const std::vector<SheetEntry>& aSheets, FileLinks& aLinks)
{
    // Sheets that are no worksheets have a place but no model number: worksheet, chart, worksheet
    // gives 0, none, 1.
    std::vector<std::optional<std::uint32_t>> modelSheet; // of each BOUNDSHEET place
    std::uint32_t next = 0;
    for (const SheetEntry& entry : aSheets)
        modelSheet.push_back(entry.isWorksheet ? std::optional<std::uint32_t>(next++) : std::nullopt);
    std::map<std::string, std::vector<std::uint32_t>> ownNames; // the sheets with an own name of each text
    aLinks.nameScopes.assign(aRecords.size(), NameScope{});
    for (std::size_t i = 0; i < aRecords.size() && i < aLinks.names.size(); ++i) {
        NameRecord& record = aRecords[i];
        const FileName& name = aLinks.names[i];
        NameScope& scope = aLinks.nameScopes[i];
        if (record.sheetPlace) {
            // A place beyond the list, or one of a sheet that is no worksheet, makes the scope
            // unknown; DefineFileNames() then leaves a user's name out.
            record.scopeKnown = record.scopeKnown && *record.sheetPlace < modelSheet.size() &&
                                modelSheet[*record.sheetPlace];
            if (record.scopeKnown)
                scope.sheet = modelSheet[*record.sheetPlace];
        }
        if (!record.scopeKnown)
            scope.sheet = UINT32_MAX; // no formula's sheet: no token means it
        else if (scope.sheet && !name.isFunction)
            ownNames[LowerCase(name.name)].push_back(*scope.sheet);
    }
    // Needs a second pass, because a sheet's own name may come after the workbook-wide name of the
    // same text.
    for (std::size_t i = 0; i < aLinks.nameScopes.size() && i < aLinks.names.size(); ++i) {
        NameScope& scope = aLinks.nameScopes[i];
        if (scope.sheet || aLinks.names[i].isFunction)
            continue;
        if (const auto own = ownNames.find(LowerCase(aLinks.names[i].name)); own != ownNames.end()) {
            scope.sheetsWithTheirOwn = own->second;
            std::ranges::sort(scope.sheetsWithTheirOwn);
        }
    }
}

void DefineFileNames(const std::vector<NameRecord>& aRecords, FileLinks& aLinks, const ReadContext& aContext,
                     WorkbookData& aWorkbook, NameDropKinds aKinds)
{
    const std::size_t count = std::min(aRecords.size(), aLinks.names.size());
    std::vector<bool> leftOut(count, false);
    std::set<std::pair<std::string, std::optional<std::uint32_t>>> defined;
    for (std::size_t i = 0; i < count; ++i) {
        FileName& name = aLinks.names[i];
        const std::optional<std::uint32_t> sheet =
            i < aLinks.nameScopes.size() ? aLinks.nameScopes[i].sheet : std::nullopt;
        // The order of the tests matters: only a name that passes the first two enters the set, so
        // a refused one does not block a later good one. Among names alike but for case in the
        // same scope, the first stays.
        if (aRecords[i].userDefined)
            leftOut[i] = !aRecords[i].scopeKnown || !formula::IsValidName(name.name) ||
                         !defined.emplace(LowerCase(name.name), sheet).second;
        if (leftOut[i])
            name.name.clear();
    }
    ReadOutcome outcome;
    // A copy, so that outcome and sheet can be set for each name without touching the caller's
    // context.
    ReadContext context = aContext;
    context.outcome = &outcome;
    std::vector<std::string> formulas(count);
    std::vector<std::vector<std::size_t>> callers(count); // the names whose definitions call each
    // What left a name out, said once for each cause; the names calling it follow without a word.
    bool otherWorkbook = false;
    bool notRead = std::ranges::find(leftOut, true) != leftOut.end();
    for (std::size_t i = 0; i < count; ++i) {
        if (!aRecords[i].userDefined || leftOut[i])
            continue;
        outcome = ReadOutcome{};
        context.formulaSheet = i < aLinks.nameScopes.size() ? aLinks.nameScopes[i].sheet : std::nullopt;
        const std::optional<formula::SyntaxTree> tree = ReadFormulaTokens(aRecords[i].definition, {}, context);
        // Formulas number the names from 1, so number 3 is callers[2]. This is noted even if the
        // definition could not be read.
        for (const std::uint16_t number : outcome.namesUsed)
            if (number >= 1 && number <= count)
                callers[number - 1u].push_back(i);
        if (tree) {
            formulas[i] = formula::WriteFormulaText(*tree);
            continue;
        }
        leftOut[i] = true;
        (outcome.otherWorkbook ? otherWorkbook : notRead) = true;
    }
    // A name calling one left out is left out too, and so on up its callers.
    std::vector<std::size_t> pending;
    for (std::size_t i = 0; i < count; ++i)
        if (leftOut[i])
            pending.push_back(i);
    while (!pending.empty()) {
        const std::size_t callee = pending.back();
        pending.pop_back();
        // A name is marked before it is queued, so each is queued once and names calling one
        // another in a circle still come to an end.
        for (const std::size_t caller : callers[callee])
            if (!leftOut[caller]) {
                leftOut[caller] = true;
                pending.push_back(caller);
            }
    }
    // Waits until the marking is complete, since a name whose own definition was read may still be
    // left out by one it calls. Cleared texts keep their places in aLinks.names, so the numbers
    // used by formulas stay right.
    for (std::size_t i = 0; i < count; ++i) {
        if (!aRecords[i].userDefined)
            continue;
        FileName& name = aLinks.names[i];
        if (leftOut[i])
            name.name.clear();
        else
            aWorkbook.names.push_back(DefinedName{name.name, std::move(formulas[i]),
                                                  i < aLinks.nameScopes.size() ? aLinks.nameScopes[i].sheet
                                                                               : std::nullopt,
                                                  aRecords[i].hidden});
    }
    if (otherWorkbook)
        aWorkbook.dropped.Add(aKinds.otherWorkbook);
    if (notRead)
        aWorkbook.dropped.Add(aKinds.notRead);
}

} // namespace wbs::xls
