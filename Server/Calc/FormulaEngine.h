#pragma once
// The workbook's formula calculation, done by libixion. The engine mirrors the cells of one
// workbook (constants and formulas) and, on Calculate(), recalculates every formula that depends
// on what changed since the last call. libixion's types stay inside the implementation.

#include "Server/Workbook/WorkbookData.h"

#include <compare>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace wbs {

struct SheetCellAddress {
    std::uint32_t sheet = 0;
    CellAddress cell;
    friend auto operator<=>(const SheetCellAddress&, const SheetCellAddress&) = default;
};

struct CalculatedCell {
    SheetCellAddress where;
    CellValue result;
};

class FormulaEngine {
public:
    FormulaEngine();
    ~FormulaEngine();
    FormulaEngine(const FormulaEngine&) = delete;
    FormulaEngine& operator=(const FormulaEngine&) = delete;

    // Sheets are appended in workbook order; formulas refer to them by name.
    void AppendSheet(const std::string& aName);

    // Replaces the cell's content by a constant (std::monostate empties the cell).
    void SetConstant(const SheetCellAddress& aCell, const CellValue& aValue);

    // Replaces the cell's content by a formula, given without its leading "=". A formula that
    // does not parse is kept as a formula whose result is #NAME?, as a spreadsheet shows it.
    void SetFormula(const SheetCellAddress& aCell, std::string_view aFormula);

    // The same for a workbook read from a file: the cell is not counted as changed, and a
    // formula keeps the result the file cached until something it depends on changes.
    void LoadConstant(const SheetCellAddress& aCell, const CellValue& aValue);
    void LoadFormula(const SheetCellAddress& aCell, std::string_view aFormula, const CellValue& aCachedResult);

    bool HasPendingChanges() const;

    // Recalculates the formulas affected by the changes since the last call, in dependency order,
    // and returns their new results. Circular references give #REF!; a function the engine does
    // not know gives #NAME?. Never throws an engine error.
    std::vector<CalculatedCell> Calculate();

private:
    struct Impl;
    std::unique_ptr<Impl> mImpl;
};

} // namespace wbs
