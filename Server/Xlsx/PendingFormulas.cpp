/*
 * Turns the formulas queued while a package was read into cell formulas, in one pass made once the
 * sheet names are known. Text in the file's grammar is converted, parsed and written out again,
 * and a formula with a shared index leaves its tree for the textless copies that follow. Queue
 * order matters: a master has to stand before its copies.
 */
#include "Server/Xlsx/PendingFormulas.h"

#include "Server/Formula/FormulaError.h"
#include "Server/Formula/FormulaMove.h"
#include "Server/Formula/FormulaText.h"
#include "Server/Formula/Parser.h"
#include "Server/Xlsx/ForeignFormula.h"

#include <map>

namespace wbs::xlsx {
namespace {

using orcus::spreadsheet::formula_grammar_t;

struct SharedMaster {
    formula::SyntaxTree tree;
    CellAddress cell;
};

std::string FrontEndText(const PendingFormula& aFormula)
{
    return aFormula.grammar == formula_grammar_t::ods ? FromOdsFormula(aFormula.text) : FromXlsxFormula(aFormula.text);
}

} // namespace

void PendingFormulas::PutInto(WorkbookData& aWorkbook)
{
    std::vector<std::string> names;
    for (const SheetData& sheet : aWorkbook.sheets)
        names.push_back(sheet.name);
    const formula::ParseContext context{&names};
    std::map<std::pair<std::uint32_t, std::size_t>, SharedMaster> masters; // by sheet and shared index
    for (PendingFormula& pending : mFormulas) {
        std::string text;
        if (!pending.text.empty()) {
            text = FrontEndText(pending);
            try {
                formula::SyntaxTree tree = formula::ParseFormula(text, context);
                text = formula::WriteFormulaText(tree);
                // Reached only when the parse succeeded: copies of a master that could not be
                // parsed find no tree and are skipped.
                if (pending.sharedIndex)
                    masters[{pending.sheet, *pending.sharedIndex}] = SharedMaster{std::move(tree), pending.cell};
            } catch (const formula::FormulaError&) {
                // kept as written; the engine leaves it with its cached result
            }
        } else if (pending.sharedIndex) {
            const auto master = masters.find({pending.sheet, *pending.sharedIndex});
            if (master == masters.end())
                continue; // a copy of a shared formula never given: the cell keeps its value
            // The move is the copy's place less the master's, in signed 64 bits because a copy may
            // stand above or left of it: master row 1, copy row 4, same column, moves 3 rows and 0
            // columns.
            text = formula::WriteFormulaText(
                formula::MovedFormula(master->second.tree, std::int64_t{pending.cell.row} - master->second.cell.row,
                                      std::int64_t{pending.cell.column} - master->second.cell.column));
        } else {
            continue;
        }
        aWorkbook.SetFormula(pending.sheet, pending.cell, std::move(text), std::move(pending.result));
    }
    mFormulas.clear();
}

} // namespace wbs::xlsx
