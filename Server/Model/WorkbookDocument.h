#pragma once
// One open workbook: its content (the shared WorkbookData), the formula engine that keeps its
// formulas calculated, and what the application knows of it (name, file, saved state). Every
// read of values sees formulas recalculated after the last change, unless calculation is manual.
//
// The engine is loaded at its first use: a workbook opened from a file and only read keeps the
// results the file cached, and compiles none of its formulas.

#include "Server/Calc/CalcEngine.h"
#include "Server/Formula/FormulaAcceptance.h"
#include "Server/Model/DocumentCells.h"
#include "Server/Model/FileFormats.h"
#include "Server/Workbook/CellArea.h"
#include "Server/Workbook/CellInput.h"
#include "Server/Workbook/WorkbookData.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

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
    // The format the workbook is saved in: the one it was opened from or last saved as.
    FileKind Kind() const { return mKind; }
    void SetKind(FileKind aKind) { mKind = aKind; }
    // What the file it was opened from held that the server does not keep.
    const DroppedContent& Dropped() const { return mData.dropped; }
    bool Saved() const { return mSaved; }
    // Whether dates count from 1904-01-01: their serials are then 1462 less than an OLE date's.
    bool Date1904() const { return mData.date1904; }
    void SetSaved(bool aSaved) { mSaved = aSaved; }
    bool Closed() const { return mClosed; }
    void Close() { mClosed = true; }

    std::uint32_t SheetCount() const;
    const std::string& SheetName(std::uint32_t aSheet) const;
    // Sheet names compare without regard to case, as the application's do.
    std::optional<std::uint32_t> FindSheet(std::string_view aName) const;

    // A sheet's identity for as long as the workbook is open, whatever sheets are added, moved or
    // deleted before it; IndexOf answers nothing once the sheet is deleted.
    using SheetId = std::uint64_t;
    SheetId IdOf(std::uint32_t aSheet) const { return mSheetIds.at(aSheet); }
    std::optional<std::uint32_t> IndexOf(SheetId aSheet) const;

    // The sheets' order and names, as the Sheets collection changes them. Names follow the
    // application's rules (see SheetNameProblem); a new sheet is "Sheet<n>", a copy "<name> (2)".
    // Formulas keep pointing where the application's do (formula/SheetChanges.h): a rename
    // rewrites every formula naming the sheet, a deletion turns references to it into #REF!, a
    // copy's formulas that named the original name the copy; every formula is calculated anew.
    std::string NewSheetName();
    std::uint32_t InsertSheet(std::uint32_t aPosition, std::string aName);
    // Content, formats, column widths, row heights, merged areas, comments and own defined names
    // of a sheet of aSource (this workbook or another), as a new sheet before aPosition.
    std::uint32_t CopySheet(WorkbookDocument& aSource, std::uint32_t aSheet, std::uint32_t aPosition);
    // aPosition counts the sheets as they stand with the moved one taken out.
    void MoveSheet(std::uint32_t aSheet, std::uint32_t aPosition);
    // The last sheet stays: a workbook keeps one at least.
    void DeleteSheet(std::uint32_t aSheet);
    void RenameSheet(std::uint32_t aSheet, std::string aName);
    // Why aName cannot name sheet aSheet (another sheet's name, a character the application
    // refuses...), in the application's words; nothing when it can. aSheet may be SheetCount()
    // for a sheet still to come.
    std::optional<std::string> SheetNameProblem(std::uint32_t aSheet, std::string_view aName) const;

    // What the workbook's window shows: the active sheet, and per sheet the selected area and the
    // active cell within it (A1 on a sheet never selected).
    std::uint32_t ActiveSheet() const { return mActiveSheet; }
    void ActivateSheet(std::uint32_t aSheet);
    CellArea Selection(std::uint32_t aSheet) const;
    CellAddress ActiveCell(std::uint32_t aSheet) const;
    void Select(std::uint32_t aSheet, const CellArea& anArea, CellAddress anActiveCell);

    CellValue Value(std::uint32_t aSheet, CellAddress aCell);

    // Manual calculation (Application.Calculation = xlCalculationManual), as the application's: a
    // formula written is calculated by itself, from the values the cells show; nothing that
    // depends on it or on a changed cell is, until one of the calls below or a return to
    // automatic calculation. Saving calculates first, as the application does by default.
    void SetManualCalculation(bool aManual);
    // Application.Calculate: everything waiting.
    void Calculate();
    // Worksheet.Calculate: what waits among the sheet's formulas; the others keep waiting.
    void CalculateSheet(std::uint32_t aSheet);
    // Range.Calculate: every formula of the area, with what waits among them.
    void CalculateArea(std::uint32_t aSheet, const CellArea& anArea);
    // Application.CalculateFull: every formula anew.
    void CalculateFull();
    // Calls aVisit with the value of every cell of the area that holds one (or a format), row by
    // row; empty cells cost nothing. Texts are views valid during the call.
    void VisitValues(std::uint32_t aSheet, const CellArea& anArea,
                     const std::function<void(CellAddress, const CellValueView&)>& aVisit);
    // The same with each cell's format, for reads whose answer the format decides (dates).
    void VisitCells(std::uint32_t aSheet, const CellArea& anArea,
                    const std::function<void(CellAddress, const CellValueView&, const CellFormat&)>& aVisit);
    // Whether a cell holds a value or a formula (a format alone does not count).
    bool HasContent(std::uint32_t aSheet, CellAddress aCell) const;
    // Empties the cells of the area, keeping their formats.
    void ClearContents(std::uint32_t aSheet, const CellArea& anArea);
    // Gives the cells of the area the default format, keeping their content.
    void ClearFormats(std::uint32_t aSheet, const CellArea& anArea);
    // Copies content (formulas moved as the application moves them: relative references keep
    // their distance), formats and comments from an area of a sheet, maybe of another workbook, so that its
    // top left cell lands on aTarget. Refused (std::out_of_range) when it would pass the sheet's edge.
    void CopyCells(WorkbookDocument& aSource, std::uint32_t aSourceSheet, const CellArea& anArea, std::uint32_t aSheet,
                   CellAddress aTarget);
    // A sheet's merged areas, hidden rows and columns.
    const SheetData& SheetContent(std::uint32_t aSheet) const { return Sheet(aSheet); }
    void SetMergedAreas(std::uint32_t aSheet, std::vector<CellArea> anAreas);
    void SetHidden(std::uint32_t aSheet, const CellArea& anArea, bool aRows, bool aHidden);

    // Cell comments: one per cell at most, a sheet's in the order of its cells (row by row).
    const CellComment* CommentAt(std::uint32_t aSheet, CellAddress aCell) const;
    void SetComment(std::uint32_t aSheet, CellAddress aCell, CellComment aComment);
    void DeleteComments(std::uint32_t aSheet, const CellArea& anArea);

    // Defined names, a sheet's own beside the workbook's. A name defined, redefined or deleted
    // reaches every formula at once: the engine is loaded anew at its next use, every formula
    // calculated (as after a change of the sheets).
    const std::vector<DefinedName>& Names() const { return mData.names; }
    // The name of that text (without regard to case) and scope: a sheet's own, or the workbook's.
    std::optional<std::size_t> FindName(std::string_view aName, std::optional<std::uint32_t> aSheet) const;
    // Defines the name, or gives the one of that text and scope the new definition; its place.
    std::size_t DefineName(DefinedName aName);
    void SetNameHidden(std::size_t aName, bool aHidden);
    void DeleteName(std::size_t aName);
    // Gives the name a new text; the formulas and definitions that use it show the new one.
    void RenameName(std::size_t aName, std::string aText);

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
    // A sheet's copy: where the original's formulas name the original alone, the copy's name the copy.
    struct SheetCopy {
        std::string original;
        std::string copy;
    };
    void CopyCells(WorkbookDocument& aSource, std::uint32_t aSourceSheet, const CellArea& anArea, std::uint32_t aSheet,
                   CellAddress aTarget, const SheetCopy* aCopy);
    std::optional<formula::AcceptedFormula> CopiedFormula(const StoredFormula& aFormula, std::int64_t aRows,
                                                          std::int64_t aColumns, const WorkbookDocument& aTarget,
                                                          const SheetCopy* aCopy) const;
    // A stored formula's tree: the one kept, or its text read against the sheets as they stand.
    formula::SyntaxTree TreeOf(const StoredFormula& aFormula) const;
    // Applies aChange to every formula (and defined name) whose text may mention the sheet named
    // aMentioned (every one for an empty name).
    void RewriteFormulas(std::string_view aMentioned, const std::function<bool(formula::SyntaxTree&)>& aChange);
    // The same, aChange also told the sheet the formula stands on (a defined name's own sheet,
    // none for a workbook's name).
    using ScopedChange = std::function<bool(formula::SyntaxTree&, std::optional<std::uint32_t>)>;
    void RewriteFormulas(std::string_view aMentioned, const ScopedChange& aChange);
    static bool MayMention(std::string_view aFormula, std::string_view aSheet);
    void Recalculate();
    // The engine, loaded from the formulas first if it is not yet.
    calc::CalcEngine& Engine();
    // Whether a calculation may find anything to do: the engine is loaded, or formulas wait for one.
    bool CalculationMayBeOwed() const { return mEngine.has_value() || mCalculationOwed; }
    void LoadIntoEngine(bool aCalculateAll);
    SheetData& Sheet(std::uint32_t aSheet);
    const SheetData& Sheet(std::uint32_t aSheet) const;
    std::uint32_t InternFormat(const CellFormat& aFormat, const Font& aFont);
    const std::vector<std::string>& SheetNames() const;
    // A format and its font by number; the defaults for a number that names none.
    const CellFormat& FormatNumbered(std::uint32_t aFormat) const;
    const Font& FontOfFormat(const CellFormat& aFormat) const;

    struct SheetView {
        CellArea selection;
        CellAddress activeCell;
    };
    const SheetView* ViewOf(std::uint32_t aSheet) const;
    void NumberSheets();
    void RenumberLocalNames();
    void NamesChanged();
    void CopyLocalNames(const WorkbookDocument& aSource, std::uint32_t aSourceSheet, std::uint32_t aSheet,
                        const SheetCopy& aCopy);
    // After sheets were added, moved, renamed or deleted: the engine starts again from the cells,
    // every formula calculated anew.
    void SheetsRestructured();

    WorkbookData mData;
    DocumentCells mCells{mData};
    std::optional<calc::CalcEngine> mEngine; // loaded at its first use; dropped when the sheets change
    bool mEngineCalculatesAll = false;       // the next load calculates every formula (the sheets changed)
    bool mCalculationOwed = false;           // formulas wait for a calculation of an engine not loaded
    bool mManualCalculation = false;
    std::vector<SheetId> mSheetIds;      // beside mData.sheets, in step with it
    std::vector<SheetId> mNamedSheetIds; // the sheets the local names' places counted, until renumbered
    SheetId mNextSheetId = 1;
    std::uint32_t mActiveSheet = 0;
    std::map<SheetId, SheetView> mViews;
    unsigned mSheetsNamed = 0;                    // the highest n of the "Sheet<n>" names made so far
    mutable std::vector<std::string> mSheetNames; // the formula front end's list, kept as the sheets are
    std::string mName;
    std::string mFullName;
    bool mSaved = true;
    bool mClosed = false;
    FileKind mKind = FileKind::Xls;
};

} // namespace wbs
