#pragma once
// The stored content of a workbook, as the file formats read and write it, the object model
// edits it and the evaluator reads it. Plain data: no formula engine, no COM. Texts are UTF-8.
//
// Cells live per sheet in a columnar store (SheetCells); their texts once per workbook in a pool
// (TextPool), their formulas in a table (FormulaTable), their formats as indices into `formats`.
// The cell functions below keep the three in step: a text is freed with the last cell showing it,
// a formula with its cell. A sheet's cells refer to its own workbook's pool and table, so a
// SheetData is not moved from one workbook to another.
//
// How each user reads it:
// - one cell: ValueAt (a view, no copy) or CellAt (a copy with the formula's text);
// - a range, as an evaluator sums it: sheets[s].cells.VisitByColumns(area, visit) calls visit
//   only for stored cells, and ValueOf(cell) gives each one's value;
// - rows in order, as a file writer needs them: sheets[s].cells.VisitByRows;
// - the used area: sheets[s].cells.UsedArea();
// - a formula's text, tree and result: formulas[cell.FormulaIndex()].

#include "Server/Workbook/CellArea.h"
#include "Server/Workbook/CellComment.h"
#include "Server/Workbook/CellValue.h"
#include "Server/Workbook/DefinedName.h"
#include "Server/Workbook/DroppedContent.h"
#include "Server/Workbook/FormulaTable.h"
#include "Server/Workbook/SheetCells.h"
#include "Server/Workbook/StoredCell.h"
#include "Server/Workbook/TextPool.h"

#include <cstdint>
#include <array>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace wbs {

// A cell's content as one value of its own, detached from the workbook: what builders put in and
// what comparisons read.
struct Cell {
    CellValue value;          // the constant, or the formula's result
    std::string formula;      // "" for a constant; otherwise the formula's text, "=A1+10"
    std::uint32_t format = 0; // index into WorkbookData::formats; 0 is the default format
    friend bool operator==(const Cell&, const Cell&) = default;
};

// Colours are 0x00BBGGRR: red in the lowest byte.
struct Font {
    std::string name = "Arial";
    double sizePoints = 10.0;
    bool bold = false;
    bool italic = false;
    std::uint32_t color = 0x000000;
    std::int32_t underline = -4142; // the application's XlUnderlineStyle: none -4142, single 2, double -4119
    friend bool operator==(const Font&, const Font&) = default;
};

// One edge of a cell's border, in the application's terms: XlLineStyle (none -4142, continuous
// 1...) and XlBorderWeight (hairline 1, thin 2, medium -4138, thick 4).
struct BorderLine {
    std::int32_t lineStyle = -4142;
    std::int32_t weight = 2;
    std::uint32_t color = 0x000000;
    friend bool operator==(const BorderLine&, const BorderLine&) = default;
};

// The edges in the application's XlBordersIndex order from xlEdgeLeft (7): left, top, bottom, right.
enum class BorderEdge : std::uint8_t { Left, Top, Bottom, Right };
constexpr std::size_t kBorderEdges = 4;

struct CellFormat {
    std::uint32_t font = 0;   // index into WorkbookData::fonts
    bool hasInterior = false; // false: no fill
    std::uint32_t interiorColor = 0xFFFFFF;
    std::string numberFormat = "General";
    std::int32_t horizontalAlignment = 1;   // XlHAlign: general 1, left -4131, center -4108, right -4152
    std::int32_t verticalAlignment = -4107; // XlVAlign: bottom -4107, center -4108, top -4160
    bool wrapText = false;
    std::array<BorderLine, kBorderEdges> borders{};
    friend bool operator==(const CellFormat&, const CellFormat&) = default;
};

struct SheetData {
    std::string name;
    SheetCells cells;                             // cells that hold a value, a formula or a format
    std::map<std::uint32_t, double> columnWidths; // column -> width in characters of the default font
    std::map<std::uint32_t, double> rowHeights;   // row -> height in points
    std::set<std::uint32_t> hiddenColumns;
    std::set<std::uint32_t> hiddenRows;
    std::vector<CellArea> mergedAreas; // disjoint, each of two cells at least
    bool hidden = false;
    std::map<CellAddress, CellComment> comments; // a cell's comment: its text and author
};

struct WorkbookData {
    std::vector<SheetData> sheets;
    std::vector<Font> fonts{Font{}};               // fonts[0] is the default font
    std::vector<CellFormat> formats{CellFormat{}}; // formats[0] is the default format
    TextPool texts;
    FormulaTable formulas;
    bool date1904 = false; // serial 0 is 1 January 1904, not 0 January 1900
    std::vector<DefinedName> names;
    DroppedContent dropped; // what the file held that was not read

    // Appends an empty sheet and gives its index.
    std::uint32_t AddSheet(std::string aName);

    // The value a stored cell shows: its constant, or its formula's result. Views into the pool
    // stay valid until the workbook next changes.
    CellValueView ValueOf(const StoredCell& aCell) const;
    CellValueView ValueAt(std::uint32_t aSheet, CellAddress aCell) const;
    // A copy of the cell's content; an empty Cell where nothing is stored.
    Cell CellAt(std::uint32_t aSheet, CellAddress aCell) const;
    Cell CellOf(const StoredCell& aCell) const;

    // Each of these replaces what the cell held and releases it. A cell left with no value, no
    // formula and the default format is removed. Raise std::out_of_range outside the sheet.
    void SetCell(std::uint32_t aSheet, CellAddress aCell, const Cell& aContent);
    // A constant; the cell keeps its format.
    void SetValue(std::uint32_t aSheet, CellAddress aCell, const CellValue& aValue);
    // A formula with its result so far; the cell keeps its format.
    FormulaId SetFormula(std::uint32_t aSheet, CellAddress aCell, std::string aText, CellValue aResult = {});
    // The format; the cell keeps its content.
    void SetFormat(std::uint32_t aSheet, CellAddress aCell, std::uint32_t aFormat);
    void EraseCell(std::uint32_t aSheet, CellAddress aCell);

    // For file readers, which fill cells straight from records: stores aCell and releases what it
    // replaces. A Text cell's text gains one use here; a Formula cell must name a formula of this
    // workbook standing at the address. A number that is not finite is stored as #NUM!.
    void Put(std::uint32_t aSheet, CellAddress anAddress, const StoredCell& aCell)
    {
        if (aCell.kind == CellKind::Number && !IsStorableNumber(aCell.NumberValue())) [[unlikely]] {
            Put(aSheet, anAddress, StoredCell::Error(CellError::Num, aCell.format));
            return;
        }
        SheetCells& cells = sheets.at(aSheet).cells;
        if (aCell.kind == CellKind::Text)
            texts.AddUse(aCell.TextIndex());
        if (cells.Append(anAddress, aCell))
            return;
        std::optional<StoredCell> replaced;
        try {
            replaced = cells.Put(anAddress, aCell);
        } catch (...) {
            if (aCell.kind == CellKind::Text)
                texts.DropUse(aCell.TextIndex());
            throw;
        }
        if (replaced)
            ReleaseReplaced(*replaced, aCell);
    }
    // A formula cell for a formula not in the table yet: its place is filled in here. A result
    // that is not a finite number is stored as #NUM!.
    FormulaId PutFormula(std::uint32_t aSheet, CellAddress anAddress, StoredFormula aFormula, std::uint32_t aFormat);

private:
    void Release(const std::optional<StoredCell>& aReplaced);
    void ReleaseReplaced(const StoredCell& aReplaced, const StoredCell& aBy);
    std::uint32_t FormatAt(std::uint32_t aSheet, CellAddress aCell) const;
};

// Excel's defaults for a workbook in the default font (Arial 10 at 96 DPI).
constexpr double kDefaultColumnWidth = 8.43; // characters
constexpr double kDefaultRowHeight = 12.75;  // points

} // namespace wbs
