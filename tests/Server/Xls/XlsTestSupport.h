/*
 * Builds workbooks in memory from plain maps of cells and turns sheets back into such maps, so a
 * test can state its input and its expectation in the same form. Sheets are created first, because
 * the number AddSheet returns is what the filling step addresses. Cell formats travel as bare
 * numbers into the workbook's own format list, so a comparison across differently numbered
 * workbooks goes through the font and fill those numbers lead to. The printers at the end make
 * failed comparisons of values and cells readable.
 */
#pragma once
// Small builders shared by the .xls suites.

#include "Server/Workbook/WorkbookData.h"

#include <string>

namespace wbs::test {

inline Cell Constant(CellValue aValue, std::uint32_t aFormat = 0) { return Cell{std::move(aValue), "", aFormat}; }

inline Cell Formula(std::string aText, CellValue aCached) { return Cell{std::move(aCached), std::move(aText), 0}; }

// A sheet's cells as detached copies, for building workbooks and comparing them.
using CellMap = std::map<CellAddress, Cell>;

inline void Fill(WorkbookData& aWorkbook, std::uint32_t aSheet, const CellMap& aCells)
{
    for (const auto& [address, cell] : aCells)
        aWorkbook.SetCell(aSheet, address, cell);
}

// Each stored cell is turned into a Cell through the workbook it belongs to, since a stored text
// is only a number in that workbook's text pool. An unknown sheet number throws from at().
inline CellMap CellsOf(const WorkbookData& aWorkbook, std::uint32_t aSheet)
{
    CellMap cells;
    aWorkbook.sheets.at(aSheet).cells.VisitByRows(
        CellArea::WholeSheet(),
        [&](CellAddress anAddress, const StoredCell& aCell) { cells.emplace(anAddress, aWorkbook.CellOf(aCell)); });
    return cells;
}

// A sheet to build, its cells given as copies.
struct SheetSpec {
    std::string name;
    CellMap cells;
    std::map<std::uint32_t, double> columnWidths;
    std::map<std::uint32_t, double> rowHeights;
};

inline std::uint32_t Add(WorkbookData& aWorkbook, const SheetSpec& aSheet)
{
    const std::uint32_t sheet = aWorkbook.AddSheet(aSheet.name);
    aWorkbook.sheets[sheet].columnWidths = aSheet.columnWidths;
    aWorkbook.sheets[sheet].rowHeights = aSheet.rowHeights;
    Fill(aWorkbook, sheet, aSheet.cells);
    return sheet;
}

inline WorkbookData OneSheet(const CellMap& aCells, std::string aName = "Sheet1")
{
    WorkbookData workbook;
    Fill(workbook, workbook.AddSheet(std::move(aName)), aCells);
    return workbook;
}

// The font and fill a cell shows, whatever the numbering of fonts and formats.
struct ShownFormat {
    Font font;
    bool hasInterior;
    std::uint32_t interiorColor;
    friend bool operator==(const ShownFormat&, const ShownFormat&) = default;
};

// The interior colour counts as 0 when there is no fill, so two unfilled formats compare equal
// even if they hold different colours. A format or font number outside its list throws.
inline ShownFormat Shown(const WorkbookData& aWorkbook, const Cell& aCell)
{
    const CellFormat& format = aWorkbook.formats.at(aCell.format);
    return ShownFormat{aWorkbook.fonts.at(format.font), format.hasInterior,
                       format.hasInterior ? format.interiorColor : 0};
}

} // namespace wbs::test

#include <ostream>
#include <variant>

namespace wbs {

// Readable values in assertion messages.
inline void PrintTo(const CellValue& aValue, std::ostream* aOut)
{
    std::visit(
        [&](const auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, std::monostate>)
                *aOut << "(empty)";
            else if constexpr (std::is_same_v<T, std::string>)
                *aOut << '"' << v << '"';
            else if constexpr (std::is_same_v<T, bool>)
                *aOut << (v ? "TRUE" : "FALSE");
            else if constexpr (std::is_same_v<T, CellError>)
                *aOut << "error " << static_cast<int>(v);
            else
                *aOut << v;
        },
        aValue);
}

// GoogleTest finds PrintTo by the argument's namespace, so these overloads have to stay in wbs
// rather than in the test namespace.
inline void PrintTo(const Cell& aCell, std::ostream* aOut)
{
    PrintTo(aCell.value, aOut);
    *aOut << " formula '" << aCell.formula << "' format " << aCell.format;
}

} // namespace wbs
