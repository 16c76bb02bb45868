#pragma once
// What the evaluator needs of a workbook's cells, as a small interface over the cell store: the
// engine keeps formulas and their dependencies, never a second copy of the cells. Values come back
// as views (texts point into the store) that stay valid until the store next changes; formula
// results go back to the store through StoreResult.

#include "Server/Formula/SyntaxTree.h"
#include "Server/Workbook/CellArea.h"
#include "Server/Workbook/WorkbookData.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace wbs::calc {

// A cell's value as the store holds it: empty, a number, a text (a view into the store), a
// Boolean or an error. ToValue makes an owned copy.
using CellView = CellValueView;

class CellAccess {
public:
    virtual ~CellAccess() = default;

    virtual std::uint32_t SheetCount() const = 0;
    // The sheet of that name, compared without regard to case.
    virtual std::optional<std::uint32_t> FindSheet(std::string_view aName) const = 0;

    // The value of one cell: a constant, or a formula's current result.
    virtual CellView Value(std::uint32_t aSheet, CellAddress aCell) const = 0;
    // Calls aVisit for every cell of the area that is not empty, in any order; the area lies on the
    // sheet. The store visits only what it holds, so whole columns cost what they contain.
    virtual void VisitValues(std::uint32_t aSheet, const CellArea& anArea,
                             const std::function<void(CellAddress, const CellView&)>& aVisit) const = 0;

    // A formula's new result, kept by the store as the cell's value.
    virtual void StoreResult(std::uint32_t aSheet, CellAddress aCell, CellValue aResult) = 0;

    // Whether the workbook counts dates in the 1904 system (serial 0 is 1904-01-01).
    virtual bool Date1904() const { return false; }

    // The definition of a defined name as a formula on aSheet sees it (the sheet's own name before
    // the workbook's), parsed: a constant, a reference or a calculation, which a formula using the
    // name computes in its place. Nothing for a name not defined, or defined by a text that does
    // not parse (the formula gives #NAME?). The tree lives as long as this access.
    virtual const formula::SyntaxTree* NameDefinition(std::string_view, std::uint32_t) const { return nullptr; }
};

} // namespace wbs::calc
