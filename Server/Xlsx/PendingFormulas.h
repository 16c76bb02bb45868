#pragma once
// The formulas of a package as they are read: kept until every sheet is known, then parsed,
// shared formulas made into their copies, and put in the workbook's cells.

#include "Server/Workbook/WorkbookData.h"

#include <orcus/spreadsheet/types.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace wbs::xlsx {

struct PendingFormula {
    std::uint32_t sheet = 0;
    CellAddress cell;
    std::string text; // in the file's grammar; "" for a copy of a shared formula
    orcus::spreadsheet::formula_grammar_t grammar = orcus::spreadsheet::formula_grammar_t::xlsx;
    std::optional<std::size_t> sharedIndex;
    CellValue result;
};

class PendingFormulas {
public:
    void Add(PendingFormula aFormula) { mFormulas.push_back(std::move(aFormula)); }
    // Puts every formula in its cell, keeping each cell's format. A formula the front end does not
    // read keeps its text as the file had it, with its cached result.
    void PutInto(WorkbookData& aWorkbook);

private:
    std::vector<PendingFormula> mFormulas;
};

} // namespace wbs::xlsx
