#pragma once
// The formula engine's view of a workbook document's cells: reads go straight to the workbook's
// own columnar store, and formula results go into its formula table, so the engine holds no copy.

#include "Server/Calc/CellAccess.h"
#include "Server/Workbook/WorkbookData.h"

#include <map>

namespace wbs {

class DocumentCells final : public calc::CellAccess {
public:
    explicit DocumentCells(WorkbookData& aData) : mData(aData) {}

    std::uint32_t SheetCount() const override;
    std::optional<std::uint32_t> FindSheet(std::string_view aName) const override;
    calc::CellView Value(std::uint32_t aSheet, CellAddress aCell) const override;
    void VisitValues(std::uint32_t aSheet, const CellArea& anArea,
                     const std::function<void(CellAddress, const calc::CellView&)>& aVisit) const override;
    void StoreResult(std::uint32_t aSheet, CellAddress aCell, CellValue aResult) override;
    bool Date1904() const override { return mData.date1904; }
    const formula::SyntaxTree* NameDefinition(std::string_view aName, std::uint32_t aSheet) const override;

private:
    WorkbookData& mData;
    // Definitions parsed once, by the text they were parsed from.
    mutable std::map<std::string, std::optional<formula::SyntaxTree>, std::less<>> mParsedNames;
};

} // namespace wbs
