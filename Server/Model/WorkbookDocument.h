#pragma once
// One open workbook: its content (the shared WorkbookData), the formula engine that keeps its
// formulas calculated, and what the application knows of it (name, file, saved state). Every
// read of values sees formulas recalculated after the last change.

#include "Server/Calc/CalcEngine.h"
#include "Server/Formula/FormulaAcceptance.h"
#include "Server/Model/DocumentCells.h"
#include "Server/Workbook/CellArea.h"
#include "Server/Workbook/CellInput.h"
#include "Server/Workbook/WorkbookData.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace wbs {

class WorkbookDocument {
public:
    // A workbook with one empty sheet, "Sheet1".
    WorkbookDocument(std::string aName);
    // A workbook holding what a file held; formulas keep the results the file cached.
    WorkbookDocument(WorkbookData aData, std::string aName);
    WorkbookDocument(const WorkbookDocument&) = delete;
    WorkbookDocument& operator=(const WorkbookDocument&) = delete;

    const std::string& Name() const { return mName; }
    // The Windows name of the workbook's file, "" while it has none.
    const std::string& FullName() const { return mFullName; }
    void SetFile(std::string aFullName, std::string aName);
    bool Saved() const { return mSaved; }
    void SetSaved(bool aSaved) { mSaved = aSaved; }
    bool Closed() const { return mClosed; }
    void Close() { mClosed = true; }

    std::uint32_t SheetCount() const;
    const std::string& SheetName(std::uint32_t aSheet) const;
    // Sheet names compare without regard to case, as the application's do.
    std::optional<std::uint32_t> FindSheet(std::string_view aName) const;

    CellValue Value(std::uint32_t aSheet, CellAddress aCell);
    // Calls aVisit with the value of every cell of the area that holds one (or a format), row by
    // row; empty cells cost nothing. Texts are views valid during the call.
    void VisitValues(std::uint32_t aSheet, const CellArea& anArea,
                     const std::function<void(CellAddress, const CellValueView&)>& aVisit);
    // The smallest area holding every cell with a value, a formula or a format; none on an empty sheet.
    std::optional<CellArea> UsedArea(std::uint32_t aSheet) const;
    // The formula in its canonical text ("=A1+10" for "=a1 + 10"), a constant as text, "" for an
    // empty cell.
    std::string Formula(std::uint32_t aSheet, CellAddress aCell) const;
    // A formula's tree and canonical text, checked against this workbook's sheets; raises
    // formula::FormulaError when the text does not parse or exceeds the limits.
    formula::AcceptedFormula Accept(std::string_view aFormula) const;
    // Enters a constant, or a formula (which may raise formula::FormulaError, the cell unchanged).
    void Enter(std::uint32_t aSheet, CellAddress aCell, const CellInput& anInput);
    void EnterFormula(std::uint32_t aSheet, CellAddress aCell, const formula::AcceptedFormula& aFormula);

    const CellFormat& FormatOf(std::uint32_t aSheet, CellAddress aCell) const;
    const Font& FontOf(std::uint32_t aSheet, CellAddress aCell) const;
    // Gives every cell of the area the format aChange makes of its own (font included).
    void ChangeFormats(std::uint32_t aSheet, const CellArea& anArea,
                       const std::function<void(CellFormat&, Font&)>& aChange);
    // Calls aVisit with the format of every cell of the area (empty cells share the default).
    void VisitFormats(std::uint32_t aSheet, const CellArea& anArea,
                      const std::function<void(const CellFormat&, const Font&)>& aVisit) const;

    double ColumnWidth(std::uint32_t aSheet, std::uint32_t aColumn) const; // characters
    void SetColumnWidth(std::uint32_t aSheet, std::uint32_t aColumn, double aCharacters);
    double RowHeight(std::uint32_t aSheet, std::uint32_t aRow) const; // points
    void SetRowHeight(std::uint32_t aSheet, std::uint32_t aRow, double aPoints);

    // The content with every formula result current, as a file is written from it.
    const WorkbookData& DataForSaving();

private:
    void Recalculate();
    void LoadIntoEngine();
    SheetData& Sheet(std::uint32_t aSheet);
    const SheetData& Sheet(std::uint32_t aSheet) const;
    std::uint32_t InternFormat(const CellFormat& aFormat, const Font& aFont);
    // A format and its font by number; the defaults for a number that names none.
    const CellFormat& FormatNumbered(std::uint32_t aFormat) const;
    const Font& FontOfFormat(const CellFormat& aFormat) const;

    WorkbookData mData;
    DocumentCells mCells{mData};
    calc::CalcEngine mEngine{mCells};
    std::string mName;
    std::string mFullName;
    bool mSaved = true;
    bool mClosed = false;
};

} // namespace wbs
