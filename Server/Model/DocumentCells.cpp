/*
 * Gives the formula engine its reads of a workbook's sheets, values and defined names, and takes
 * formula results back. It works on the WorkbookData passed in by reference, which must outlive
 * it. Sheets are addressed by their position in that data. The one thing kept here is a cache of
 * parsed name definitions, filled as names are looked up.
 */
#include "Server/Model/DocumentCells.h"

#include "Server/Calc/UnicodeText.h"
#include "Server/Formula/FormulaError.h"
#include "Server/Formula/Parser.h"

namespace wbs {

std::uint32_t DocumentCells::SheetCount() const { return static_cast<std::uint32_t>(mData.sheets.size()); }

std::optional<std::uint32_t> DocumentCells::FindSheet(std::string_view aName) const
{
    for (std::uint32_t sheet = 0; sheet < mData.sheets.size(); ++sheet)
        if (calc::EqualIgnoringCase(mData.sheets[sheet].name, aName))
            return sheet;
    return std::nullopt;
}

calc::CellView DocumentCells::Value(std::uint32_t aSheet, CellAddress aCell) const
{
    return mData.ValueAt(aSheet, aCell);
}

void DocumentCells::VisitValues(std::uint32_t aSheet, const CellArea& anArea,
                                const std::function<void(CellAddress, const calc::CellView&)>& aVisit) const
{
    // Column by column: the store's own order, whole columns visiting only the chunks they hold.
    mData.sheets.at(aSheet).cells.VisitByColumns(anArea, [&](CellAddress anAddress, const StoredCell& aCell) {
        // Blank cells are dropped before their value is looked up; the test below also drops other
        // cells whose value is empty, so aVisit does not see empties.
        if (aCell.kind == CellKind::Blank)
            return;
        const calc::CellView value = mData.ValueOf(aCell);
        if (!std::holds_alternative<std::monostate>(value))
            aVisit(anAddress, value);
    });
}

// Only a formula cell takes a result: a cell the document has since emptied or given a constant
// keeps what it holds.
void DocumentCells::StoreResult(std::uint32_t aSheet, CellAddress aCell, CellValue aResult)
{
    const StoredCell* cell = mData.sheets.at(aSheet).cells.Find(aCell);
    if (cell && cell->kind == CellKind::Formula)
        mData.formulas[cell->FormulaIndex()].result = std::move(aResult);
}

const formula::SyntaxTree* DocumentCells::NameDefinition(std::string_view aName, std::uint32_t aSheet) const
{
    const DefinedName* found = nullptr;
    // The loop does not stop at a match, since the sheet's own name may come after a workbook-wide
    // one of the same name.
    for (const DefinedName& name : mData.names) {
        if (!calc::EqualIgnoringCase(name.name, aName))
            continue;
        if (name.sheet == aSheet)
            found = &name; // the sheet's own name wins
        else if (!name.sheet && !found)
            found = &name;
    }
    if (!found)
        return nullptr;
    // A definition that fails to parse is cached as an empty entry, so it is not parsed again and
    // answers null like an unknown name. Map nodes stay in place, so a returned tree remains valid
    // as further names are added.
    auto parsed = mParsedNames.find(found->formula);
    if (parsed == mParsedNames.end()) {
        std::optional<formula::SyntaxTree> tree;
        try {
            std::vector<std::string> names;
            for (const SheetData& sheet : mData.sheets)
                names.push_back(sheet.name);
            tree = formula::ParseFormula(found->formula, formula::ParseContext{&names});
        } catch (const formula::FormulaError&) {
        }
        parsed = mParsedNames.emplace(found->formula, std::move(tree)).first;
    }
    return parsed->second ? &*parsed->second : nullptr;
}

} // namespace wbs
