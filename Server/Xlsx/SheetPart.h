#pragma once
// A sheet's part of the .xlsx package, its rows and cells written by the server itself and
// deflated into the package as they are written: libxlsxwriter 1.1.4 bounds the save at about six
// times python3-openpyxl's speed (README, "Workbook files"), short of ten. libxlsxwriter still
// writes the rest of the part (sheet view, columns, margins, the comments' drawing), from a sheet
// given no cells; what lies around its empty sheetData is kept, with the dimension made the cells'.
//
// What the server writes in the part:
//   <dimension ref="A1:J100"/>                 the cells' used area
//   <row r="4" ht="30" customHeight="1" hidden="1">
//                                              rows with cells, a height of their own or hidden
//   <c r="A1" s="2"><v>0.1</v></c>             numbers in the shortest text that reads back the
//                                              same double (libxlsxwriter's 16 digits do not)
//   <c r="B1" t="s"><v>0</v></c>               texts in the shared string table
//   <c r="C1" t="b"><v>1</v></c>               Booleans
//   <c r="D1" t="e"><v>#DIV/0!</v></c>         errors
//   <c r="E1" t="str"><f>A1&amp;"x"</f><v>…</v></c>
//                                              formulas with their cached results, typed
//   <c r="F1" s="3"/>                          blanks with a format
//   <mergeCells count="1"><mergeCell ref="A5:C6"/></mergeCells>
// Cells in the default format carry no style; a text cell with an empty text is a blank.

#include "Server/Formula/ParseContext.h"
#include "Server/Workbook/WorkbookData.h"
#include "Server/Xlsx/SharedStrings.h"
#include "Server/Xlsx/ZipWriter.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wbs::xlsx {

// Raises PackageError: the cell of the sheet cannot be saved, and why.
[[noreturn]] void RefuseCell(const SheetData& aSheet, CellAddress aCell, std::string_view aReason);

class SheetPartWriter {
public:
    // aStyles: the package's cell style index of each of the workbook's formats (0: the default).
    SheetPartWriter(const WorkbookData& aWorkbook, const formula::ParseContext& aContext, SharedStrings& aStrings,
                    const std::vector<std::uint32_t>& aStyles);

    // The part aName into anArchive: aLibraryPart, libxlsxwriter's part for the sheet, with the
    // sheet's cells, rows and merged areas in its sheetData's place. Raises PackageError for a
    // formula the format cannot hold, or a library part without sheetData.
    void Write(const SheetData& aSheet, std::string_view aLibraryPart, std::string_view aName, ZipWriter& anArchive);

    // Whether a formula written has no result yet (it is written with an empty text).
    bool WroteUncalculated() const { return mUncalculated; }

private:
    void WriteRows(const SheetData& aSheet, ZipWriter& anArchive);
    void OpenRow(const SheetData& aSheet, std::uint32_t aRow, ZipWriter& anArchive);
    void WriteCell(const SheetData& aSheet, CellAddress aCell, const StoredCell& aStored, ZipWriter& anArchive);
    void WriteFormula(const SheetData& aSheet, CellAddress aCell, const StoredCell& aStored, ZipWriter& anArchive);
    static void WriteMergedAreas(const SheetData& aSheet, ZipWriter& anArchive);

    const WorkbookData& mWorkbook;
    const formula::ParseContext& mContext;
    SharedStrings& mStrings;
    std::vector<std::string> mStyleAttributes; // by format: "" or " s=\"3\""
    char mRowText[12] = {};                    // the current row's number, as cell references show it
    std::size_t mRowTextLength = 0;
    bool mUncalculated = false;
};

} // namespace wbs::xlsx
