/*
 * Joins the sheets' cells with the text pool and the formula table they point into. Reading turns
 * a stored cell's payload into a value, following its index for a text or a formula. Writing has
 * to keep the counts right: a cell that leaves a sheet gives up its text use or its formula
 * through Release, and a write that fails takes back what it had added. Format 0 on a cell without
 * a value means that no cell is stored at all.
 */
#include "Server/Workbook/WorkbookData.h"

#include <stdexcept>
#include <utility>

namespace wbs {

std::uint32_t WorkbookData::AddSheet(std::string aName)
{
    sheets.emplace_back().name = std::move(aName);
    return static_cast<std::uint32_t>(sheets.size() - 1);
}

// A text comes back as a view into the pool, so it must be used or copied before the pool changes.
CellValueView WorkbookData::ValueOf(const StoredCell& aCell) const
{
    switch (aCell.kind) {
    case CellKind::Blank: return std::monostate{};
    case CellKind::Number: return aCell.NumberValue();
    case CellKind::Text: return texts.Text(aCell.TextIndex());
    case CellKind::Boolean: return aCell.BooleanValue();
    case CellKind::Error: return aCell.ErrorValue();
    // The result stored last, with no calculation started here.
    case CellKind::Formula: return ViewOf(formulas[aCell.FormulaIndex()].result);
    }
    return std::monostate{};
}

CellValueView WorkbookData::ValueAt(std::uint32_t aSheet, CellAddress aCell) const
{
    // An unknown sheet raises std::out_of_range, while an address outside the sheet just reads as
    // empty.
    const StoredCell* stored = sheets.at(aSheet).cells.Find(aCell);
    return stored ? ValueOf(*stored) : CellValueView{};
}

Cell WorkbookData::CellOf(const StoredCell& aCell) const
{
    // ToValue makes a value with its own text, so the Cell stays valid when the pool changes.
    Cell content{ToValue(ValueOf(aCell)), {}, aCell.format};
    if (aCell.kind == CellKind::Formula)
        content.formula = formulas[aCell.FormulaIndex()].text;
    return content;
}

Cell WorkbookData::CellAt(std::uint32_t aSheet, CellAddress aCell) const
{
    const StoredCell* stored = sheets.at(aSheet).cells.Find(aCell);
    return stored ? CellOf(*stored) : Cell{};
}

std::uint32_t WorkbookData::FormatAt(std::uint32_t aSheet, CellAddress aCell) const
{
    const StoredCell* stored = sheets.at(aSheet).cells.Find(aCell);
    return stored ? stored->format : 0;
}

void WorkbookData::Release(const std::optional<StoredCell>& aReplaced)
{
    if (!aReplaced)
        return;
    // The other kinds carry their whole value in the payload and have nothing to give up.
    if (aReplaced->kind == CellKind::Text)
        texts.DropUse(aReplaced->TextIndex());
    else if (aReplaced->kind == CellKind::Formula)
        formulas.Remove(aReplaced->FormulaIndex());
}

void WorkbookData::ReleaseReplaced(const StoredCell& aReplaced, const StoredCell& aBy)
{
    // The same formula put again replaces nothing.
    if (aReplaced.kind == CellKind::Formula && aBy.kind == CellKind::Formula &&
        aReplaced.FormulaIndex() == aBy.FormulaIndex())
        return;
    // Reached for the same formula, this would remove the table entry the new cell points to.
    Release(aReplaced);
}

FormulaId WorkbookData::PutFormula(std::uint32_t aSheet, CellAddress anAddress, StoredFormula aFormula,
                                   std::uint32_t aFormat)
{
    // Both checks come before the formula is added, so a bad address leaves the table as it was.
    if (aSheet >= sheets.size())
        throw std::out_of_range("the sheet " + std::to_string(aSheet + 1) + " does not exist");
    SheetCells::CheckInside(anAddress);
    // Set here whatever the caller passed, which is why the callers below leave them at 0 and {}.
    aFormula.sheet = aSheet;
    aFormula.cell = anAddress;
    aFormula.result = StorableValue(std::move(aFormula.result));
    const FormulaId formula = formulas.Add(std::move(aFormula));
    try {
        Put(aSheet, anAddress, StoredCell::Formula(formula, aFormat));
    } catch (...) {
        // Without this the table would keep a formula that no cell refers to.
        formulas.Remove(formula);
        throw;
    }
    return formula;
}

void WorkbookData::SetCell(std::uint32_t aSheet, CellAddress aCell, const Cell& aContent)
{
    // A formula takes precedence, and the value given with it becomes its result.
    if (!aContent.formula.empty()) {
        PutFormula(aSheet, aCell, StoredFormula{0, {}, aContent.formula, nullptr, aContent.value}, aContent.format);
        return;
    }
    const std::uint32_t format = aContent.format;
    std::visit(
        [&](const auto& aValue) {
            using T = std::decay_t<decltype(aValue)>;
            if constexpr (std::is_same_v<T, std::monostate>) {
                if (format == 0)
                    EraseCell(aSheet, aCell);
                else
                    Put(aSheet, aCell, StoredCell::Blank(format));
            } else if constexpr (std::is_same_v<T, double>) {
                Put(aSheet, aCell, StoredCell::Number(aValue, format));
            } else if constexpr (std::is_same_v<T, std::string>) {
                // Intern's use keeps the text alive until the cell has its own. For a new text the
                // count goes to 1 here, 2 after Put and back to 1 at the end; if Put fails,
                // dropping the use frees it again.
                const TextId text = texts.Intern(aValue);
                try {
                    Put(aSheet, aCell, StoredCell::Text(text, format));
                } catch (...) {
                    texts.DropUse(text);
                    throw;
                }
                texts.DropUse(text); // Put took its own use
            } else if constexpr (std::is_same_v<T, bool>) {
                Put(aSheet, aCell, StoredCell::Boolean(aValue, format));
            } else {
                Put(aSheet, aCell, StoredCell::Error(aValue, format));
            }
        },
        aContent.value);
}

void WorkbookData::SetValue(std::uint32_t aSheet, CellAddress aCell, const CellValue& aValue)
{
    // The empty formula means that a value written over a formula removes it, while the format
    // stays. An empty value leaves a formatted blank, or no cell if the format was 0.
    SetCell(aSheet, aCell, Cell{aValue, {}, FormatAt(aSheet, aCell)});
}

FormulaId WorkbookData::SetFormula(std::uint32_t aSheet, CellAddress aCell, std::string aText, CellValue aResult)
{
    // A formula written over a formula takes its place in the table: nothing else changes.
    if (aSheet < sheets.size())
        if (StoredCell* stored = sheets[aSheet].cells.Find(aCell); stored && stored->kind == CellKind::Formula) {
            // Changed in place, the formula keeps its id, so the stored cell and its format need
            // no change.
            StoredFormula& formula = formulas[stored->FormulaIndex()];
            formula.text = std::move(aText);
            // No tree of the old text may stay beside the new one, and the result given counts as
            // up to date.
            formula.tree.reset();
            formula.result = std::move(aResult);
            formula.needsCalculation = false;
            return stored->FormulaIndex();
        }
    return PutFormula(aSheet, aCell, StoredFormula{0, {}, std::move(aText), nullptr, std::move(aResult)},
                      FormatAt(aSheet, aCell));
}

void WorkbookData::SetFormat(std::uint32_t aSheet, CellAddress aCell, std::uint32_t aFormat)
{
    SheetCells& cells = sheets.at(aSheet).cells;
    if (StoredCell* stored = cells.Find(aCell)) {
        // A blank without a format is the same as no cell, so it is erased. Otherwise only the
        // format changes, and the payload with its text use or formula stays untouched.
        if (stored->kind == CellKind::Blank && aFormat == 0)
            EraseCell(aSheet, aCell);
        else
            stored->format = aFormat;
    } else if (aFormat != 0) {
        // Find saw no cell here, so Put replaces nothing that would need releasing. An address
        // outside the sheet raises std::out_of_range here, but with format 0 it passes silently.
        cells.Put(aCell, StoredCell::Blank(aFormat));
    }
}

// Erasing where no cell is stored does nothing, as Release accepts an empty optional.
void WorkbookData::EraseCell(std::uint32_t aSheet, CellAddress aCell) { Release(sheets.at(aSheet).cells.Erase(aCell)); }

} // namespace wbs
