/*
 * Takes one sheet's content from the import filter, call by call, and stores it in the shared
 * workbook, along with the defined names met on the way. Positions of single cells pass through
 * Inside, which drops those past the workbook's limits. Two things are finished later: cells carry
 * the file's xf numbers until MapFormats replaces them, and formulas are queued in the import's
 * shared list. A formula is opened by set_position, filled by the calls after it and queued by
 * commit.
 */
#include "Server/Xlsx/SheetImport.h"

#include "Server/Workbook/DateSerial.h"
#include "Server/Workbook/Dimensions.h"
#include "Server/Formula/FormulaError.h"
#include "Server/Formula/FormulaMove.h"
#include "Server/Formula/FormulaText.h"
#include "Server/Formula/Parser.h"
#include "Server/Xlsx/ForeignFormula.h"
#include "Server/Xlsx/NameDistances.h"

#include <algorithm>

namespace wbs::xlsx {
namespace {

using orcus::length_unit_t;
using orcus::spreadsheet::col_t;
using orcus::spreadsheet::formula_grammar_t;
using orcus::spreadsheet::row_t;

// The file's sizes say more than the workbook keeps: cells past them are dropped, not refused.
constexpr row_t kFileRows = 1048576;
constexpr col_t kFileColumns = 16384;

// Padding a stored .xlsx column width holds beside its characters: 5 pixels of 7 per character.
constexpr double kColumnPadding = 5.0 / 7.0;

// More cell formats than the .xlsx format allows (64,000) are read as the default one.
constexpr std::size_t kMaxXfs = 65536;

// The most cells one range format makes formatted blanks of.
constexpr std::int64_t kMaxRangeFormatCells = std::int64_t{1} << 20;

// An inch is 72 points, a point 20 twips and a pixel three quarters of a point, so 20 pixels give
// 15 points. A unit not listed is taken to be points already.
double PointsOf(double aLength, length_unit_t aUnit)
{
    switch (aUnit) {
    case length_unit_t::inch: return aLength * 72.0;
    case length_unit_t::centimeter: return aLength * 72.0 / 2.54;
    case length_unit_t::millimeter: return aLength * 72.0 / 25.4;
    case length_unit_t::twip: return aLength / 20.0;
    case length_unit_t::pixel: return aLength * 0.75;
    default: return aLength;
    }
}

std::string DefinitionText(std::string_view anExpression, formula_grammar_t aGrammar)
{
    return aGrammar == formula_grammar_t::ods ? FromOdsFormula(anExpression)
                                              : NarrowNameDistances(FromXlsxFormula(anExpression));
}

} // namespace

void NamedExpressionImport::set_named_expression(std::string_view aName, std::string_view anExpression)
{
    mName.name = std::string(aName);
    mName.formula = DefinitionText(anExpression, mGrammar);
}

void NamedExpressionImport::set_named_range(std::string_view aName, std::string_view aRange)
{
    mName.name = std::string(aName);
    // A range of an .ods file comes without brackets: "$Sheet1.$A$1:.$B$2".
    mName.formula =
        mGrammar == formula_grammar_t::ods ? FromOdsFormula("[" + std::string(aRange) + "]")
                                           : NarrowNameDistances(FromXlsxFormula(aRange));
}

void NamedExpressionImport::commit()
{
    // A definition based at the first cell needs no shift. For a base at row 4, column 2,
    // WrapFormula gets -4 and -2, which takes the base out of the definition before it is stored.
    if (!mName.name.empty() && (mBase.row > 0 || mBase.column > 0)) {
        std::vector<std::string> sheets;
        for (const SheetData& sheet : mWorkbook.sheets)
            sheets.push_back(sheet.name);
        try {
            formula::SyntaxTree tree = formula::ParseFormula(mName.formula, formula::ParseContext{&sheets});
            formula::WrapFormula(tree, -std::int64_t{mBase.row}, -std::int64_t{mBase.column});
            mName.formula = formula::WriteFormulaText(tree);
        } catch (const formula::FormulaError&) {
            // kept as written: a formula using the name gives #NAME?
        }
    }
    // Reset even when the name is empty and nothing is stored, so that the next name does not
    // inherit this base.
    mBase = {0, 0, 0};
    if (!mName.name.empty()) {
        mName.sheet = mSheet;
        mWorkbook.names.push_back(std::move(mName));
    }
    // After the move the old content is unspecified; a fresh value keeps it out of the next name.
    mName = DefinedName{};
}

SheetImport::SheetImport(const ImportTargets& aTargets, std::uint32_t aSheet, formula_grammar_t aGrammar)
    : mTargets(aTargets), mSheet(aSheet), mGrammar(aGrammar), mNames(aTargets.workbook, aGrammar, aSheet)
{}

// The gate between the filter's signed positions and the workbook's unsigned addresses. A position
// outside gives none and is noted among the workbook's dropped kinds, so callers need only skip
// the cell.
std::optional<CellAddress> SheetImport::Inside(row_t aRow, col_t aColumn)
{
    if (aRow < 0 || aColumn < 0 || static_cast<std::uint32_t>(aRow) >= kMaxRows ||
        static_cast<std::uint32_t>(aColumn) >= kMaxColumns) {
        mTargets.workbook.dropped.Add(DroppedKind::CellsOutsideTheSheet);
        return std::nullopt;
    }
    return CellAddress{static_cast<std::uint32_t>(aRow), static_cast<std::uint32_t>(aColumn)};
}

void SheetImport::Put(row_t aRow, col_t aColumn, const CellValue& aValue)
{
    if (const auto cell = Inside(aRow, aColumn))
        mTargets.workbook.SetValue(mSheet, *cell, aValue);
}

// The text is stored as a string; no number or date is looked for in it.
void SheetImport::set_auto(row_t aRow, col_t aColumn, std::string_view aText)
{
    Put(aRow, aColumn, std::string(aText));
}

// Stores the pool's id found for the file's string index rather than the text itself. An index the
// file never gave leaves the cell as it was.
void SheetImport::set_string(row_t aRow, col_t aColumn, orcus::spreadsheet::string_id_t aString)
{
    const TextId* text = mTargets.strings.Find(aString);
    const auto cell = Inside(aRow, aColumn);
    if (!text || !cell)
        return;
    const StoredCell* stored = mTargets.workbook.sheets[mSheet].cells.Find(*cell);
    // Put takes a whole stored cell, so a format set earlier has to be carried over here or it
    // would fall back to 0.
    mTargets.workbook.Put(mSheet, *cell, StoredCell::Text(*text, stored ? stored->format : 0));
}

void SheetImport::set_value(row_t aRow, col_t aColumn, double aValue) { Put(aRow, aColumn, aValue); }

void SheetImport::set_bool(row_t aRow, col_t aColumn, bool aValue) { Put(aRow, aColumn, aValue); }

void SheetImport::set_date_time(row_t aRow, col_t aColumn, int aYear, int aMonth, int aDay, int anHour, int aMinute,
                                double aSecond)
{
    // The serial depends on date1904 as it stands at this call; changing the flag afterwards does
    // not recompute cells already stored.
    const std::optional<double> day = SerialOfDate(CivilDate{aYear, aMonth, aDay}, mTargets.workbook.date1904);
    if (!day)
        return Put(aRow, aColumn, std::monostate{}); // before the date system's first day
    Put(aRow, aColumn, *day + SerialOfTime(anHour, aMinute, aSecond));
}

// Cells keep the file's xf number until the import ends: the .xlsx filter reads the sheets before
// the styles. MapFormats makes them workbook formats.
void SheetImport::set_format(row_t aRow, col_t aColumn, std::size_t anXf)
{
    if (const auto cell = Inside(aRow, aColumn))
        mTargets.workbook.SetFormat(mSheet, *cell, XfNumber(anXf));
}

void SheetImport::set_format(row_t aFirstRow, col_t aFirstColumn, row_t aLastRow, col_t aLastColumn, std::size_t anXf)
{
    // Zero also stands for an xf number past kMaxXfs, so such a range is left out as well.
    const std::uint32_t format = XfNumber(anXf);
    if (format == 0)
        return; // whole rows and columns in the default format: nothing to store
    // Clipped here rather than checked by Inside, so a format on whole rows or columns does not
    // count as dropped cells.
    const row_t lastRow = std::min<row_t>(aLastRow, kMaxRows - 1);
    const col_t lastColumn = std::min<col_t>(aLastColumn, kMaxColumns - 1);
    // Whole rows and columns would make a formatted blank of every cell: past a bound, the
    // format stays with the cells that hold something.
    const std::int64_t cells = (std::int64_t{lastRow} - aFirstRow + 1) * (std::int64_t{lastColumn} - aFirstColumn + 1);
    // A range of exactly 1,048,576 cells is still filled; one cell more and only stored cells are
    // visited. The count is made in 64 bits because a product of rows and columns can pass 32.
    if (cells <= 0 || cells > kMaxRangeFormatCells) {
        // Reaches the cells stored at this moment: one added to the range later does not get the
        // format from this call.
        mTargets.workbook.sheets[mSheet].cells.VisitByColumns(
            CellArea{static_cast<std::uint32_t>(std::max<row_t>(aFirstRow, 0)),
                     static_cast<std::uint32_t>(std::max<col_t>(aFirstColumn, 0)),
                     static_cast<std::uint32_t>(std::max<row_t>(lastRow, 0)),
                     static_cast<std::uint32_t>(std::max<col_t>(lastColumn, 0))},
            [&](CellAddress, StoredCell& aCell) { aCell.format = format; });
        return;
    }
    for (row_t row = std::max<row_t>(aFirstRow, 0); row <= lastRow; ++row)
        for (col_t column = std::max<col_t>(aFirstColumn, 0); column <= lastColumn; ++column)
            mTargets.workbook.SetFormat(
                mSheet, CellAddress{static_cast<std::uint32_t>(row), static_cast<std::uint32_t>(column)}, format);
}

// Fills the aCount rows below the source: from row 3 with a count of 2, rows 4 and 5. The source
// is copied before the loop, and each target is checked on its own, so a fill running off the
// sheet keeps the part that fits.
void SheetImport::fill_down_cells(row_t aRow, col_t aColumn, row_t aCount)
{
    const auto source = Inside(aRow, aColumn);
    if (!source)
        return;
    const Cell content = mTargets.workbook.CellAt(mSheet, *source);
    for (row_t row = aRow + 1; row <= aRow + aCount; ++row)
        if (const auto cell = Inside(row, aColumn))
            mTargets.workbook.SetCell(mSheet, *cell, content);
}

// Numbers up to 65535 are kept; from 65536 on they become xf 0.
std::uint32_t SheetImport::XfNumber(std::size_t anXf) { return anXf < kMaxXfs ? static_cast<std::uint32_t>(anXf) : 0; }

// Replaces each cell's xf number in place, so it has to run after the styles are read and just
// once: a second run would take workbook formats for xf numbers.
void SheetImport::MapFormats()
{
    std::vector<CellAddress> plainBlanks; // blanks whose xf is the default: nothing left to keep
    mTargets.workbook.sheets[mSheet].cells.VisitByColumns(CellArea::WholeSheet(),
                                                          [&](CellAddress anAddress, StoredCell& aCell) {
                                                              aCell.format = mTargets.styles.FormatOfXf(aCell.format);
                                                              if (aCell.kind == CellKind::Blank && aCell.format == 0)
                                                                  plainBlanks.push_back(anAddress);
                                                          });
    // Erased after the visit, since removing cells during it would change the store being walked.
    for (const CellAddress cell : plainBlanks)
        mTargets.workbook.EraseCell(mSheet, cell);
}

// The file format's size, not the workbook's limits, so that cells between the two still reach
// Inside and are noted as dropped.
orcus::spreadsheet::range_size_t SheetImport::get_sheet_size() const { return {kFileRows, kFileColumns}; }

void SheetImport::set_column_width(col_t aColumn, double aWidth, length_unit_t aUnit)
{
    if (aColumn < 0 || static_cast<std::uint32_t>(aColumn) >= kMaxColumns)
        return;
    // A stored .xlsx width of 9.14 loses about 0.71 of padding and is about 8.43 before snapping;
    // one narrower than the padding becomes 0 instead of negative. Widths in other units go
    // through points.
    mTargets.workbook.sheets[mSheet].columnWidths[static_cast<std::uint32_t>(aColumn)] =
        aUnit == length_unit_t::xlsx_column_digit
            ? SnapColumnWidth(std::clamp(aWidth - kColumnPadding, 0.0, kMaxColumnWidth))
            : ColumnCharactersOfPoints(PointsOf(aWidth, aUnit));
}

void SheetImport::set_row_height(row_t aRow, double aHeight, length_unit_t aUnit)
{
    if (aRow < 0 || static_cast<std::uint32_t>(aRow) >= kMaxRows)
        return;
    // Heights are kept in points: 400 twips become 20. Anything below 0 or above kMaxRowHeight is
    // brought to that limit.
    mTargets.workbook.sheets[mSheet].rowHeights[static_cast<std::uint32_t>(aRow)] =
        std::clamp(PointsOf(aHeight, aUnit), 0.0, kMaxRowHeight);
}

// The last call for a column decides: false takes back an earlier true, and repeating a call
// changes nothing.
void SheetImport::set_column_hidden(col_t aColumn, bool aHidden)
{
    if (aColumn < 0 || static_cast<std::uint32_t>(aColumn) >= kMaxColumns)
        return;
    std::set<std::uint32_t>& hidden = mTargets.workbook.sheets[mSheet].hiddenColumns;
    if (aHidden)
        hidden.insert(static_cast<std::uint32_t>(aColumn));
    else
        hidden.erase(static_cast<std::uint32_t>(aColumn));
}

void SheetImport::set_row_hidden(row_t aRow, bool aHidden)
{
    if (aRow < 0 || static_cast<std::uint32_t>(aRow) >= kMaxRows)
        return;
    std::set<std::uint32_t>& hidden = mTargets.workbook.sheets[mSheet].hiddenRows;
    if (aHidden)
        hidden.insert(static_cast<std::uint32_t>(aRow));
    else
        hidden.erase(static_cast<std::uint32_t>(aRow));
}

// An area that is reversed or reaches past the sheet is left out whole, not clipped, and its cells
// stay unmerged. Nothing is noted as dropped for it.
void SheetImport::set_merge_cell_range(const orcus::spreadsheet::range_t& aRange)
{
    if (aRange.first.row < 0 || aRange.first.column < 0 || aRange.last.row < aRange.first.row ||
        aRange.last.column < aRange.first.column || static_cast<std::uint32_t>(aRange.last.row) >= kMaxRows ||
        static_cast<std::uint32_t>(aRange.last.column) >= kMaxColumns)
        return;
    mTargets.workbook.sheets[mSheet].mergedAreas.push_back(
        CellArea{static_cast<std::uint32_t>(aRange.first.row), static_cast<std::uint32_t>(aRange.first.column),
                 static_cast<std::uint32_t>(aRange.last.row), static_cast<std::uint32_t>(aRange.last.column)});
}

// Starts a fresh formula, discarding one not committed. For a cell outside the sheet the calls
// that follow still fill mFormula, but mFormulaInside keeps commit from queueing it.
void SheetImport::set_position(row_t aRow, col_t aColumn)
{
    mFormula = PendingFormula{};
    mFormula.sheet = mSheet;
    mFormula.grammar = mGrammar;
    const auto cell = Inside(aRow, aColumn);
    mFormulaInside = cell.has_value();
    if (cell)
        mFormula.cell = *cell;
}

void SheetImport::set_formula(formula_grammar_t aGrammar, std::string_view aFormula)
{
    // A formula may name its own grammar; unknown falls back to the sheet's.
    mFormula.grammar = aGrammar == formula_grammar_t::unknown ? mGrammar : aGrammar;
    mFormula.text = std::string(aFormula);
}

void SheetImport::commit()
{
    if (mFormulaInside)
        mTargets.formulas.Add(std::move(mFormula));
    mFormula = PendingFormula{};
    // With the flag cleared, a second commit without a new set_position queues nothing.
    mFormulaInside = false;
}

} // namespace wbs::xlsx
