#include "Server/Xlsx/PackageReader.h"

#include "Server/Xlsx/OdsParts.h"
#include "Server/Xlsx/PackageEntries.h"
#include "Server/Xlsx/PackageError.h"
#include "Server/Xlsx/RelativeTargets.h"
#include "Server/Xlsx/WorkbookImport.h"
#include "Server/Xlsx/StyleExtras.h"
#include "Server/Xlsx/XlsxParts.h"
#include "Server/Xlsx/ZipContents.h"
#include "Server/Xlsx/ZipDirectory.h"
#include "Server/Xlsx/ZipRewrite.h"

#include <orcus/exception.hpp>
#include <orcus/orcus_import_ods.hpp>
#include <orcus/orcus_ods.hpp>
#include <orcus/orcus_xlsx.hpp>
#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

#include <algorithm>
#include <cctype>

namespace wbs::xlsx {
namespace {

using orcus::spreadsheet::formula_grammar_t;

// Refuses, before liborcus reads a byte, a package past the budget and one whose entries do not
// unpack to what the directory declares (liborcus would cut or pad them without a word).
void CheckPackage(std::string_view aBytes) { CheckZipContents(aBytes, ReadZipDirectory(aBytes)); }

template <typename Filter>
WorkbookData ReadWithFilter(std::string_view aBytes, formula_grammar_t aGrammar, StyleExtras anExtras = {})
{
    WorkbookData workbook;
    try {
        WorkbookImport factory(workbook, aGrammar, std::move(anExtras));
        Filter filter(&factory);
        filter.read_stream(aBytes);
    } catch (const PackageError&) {
        throw;
    } catch (const std::exception& error) {
        throw PackageError(std::string("the package cannot be read: ") + error.what());
    }
    if (workbook.sheets.empty())
        throw PackageError("the package holds no worksheet");
    return workbook;
}

// Runs aRead on the package's archive, turning the zip reader's failures into refusals.
template <typename Read>
auto WithArchive(std::string_view aBytes, Read&& aRead)
{
    orcus::zip_archive_stream_blob stream(reinterpret_cast<const std::uint8_t*>(aBytes.data()), aBytes.size());
    orcus::zip_archive archive(&stream);
    try {
        archive.load();
        return aRead(archive);
    } catch (const orcus::zip_error& error) {
        throw PackageError(std::string("the package cannot be read: ") + error.what());
    }
}

// An error cell's value, or a formula's cached error result.
void PutError(WorkbookData& aWorkbook, std::uint32_t aSheet, CellAddress aCell, CellError anError)
{
    if (aCell.row >= kMaxRows || aCell.column >= kMaxColumns)
        return;
    const StoredCell* stored = aWorkbook.sheets[aSheet].cells.Find(aCell);
    if (stored && stored->kind == CellKind::Formula)
        aWorkbook.formulas[stored->FormulaIndex()].result = anError;
    else
        aWorkbook.SetValue(aSheet, aCell, anError);
}

// A number liborcus read wrong, as its text stands: a cell's value, or a formula's cached result.
// One past the largest double is #NUM!, as every number that is not finite.
void PutNumber(WorkbookData& aWorkbook, std::uint32_t aSheet, CellAddress aCell, double aNumber)
{
    const StoredCell* stored = aWorkbook.sheets[aSheet].cells.Find(aCell);
    if (!stored)
        return; // a cell the filter did not keep
    if (stored->kind == CellKind::Formula)
        aWorkbook.formulas[stored->FormulaIndex()].result = StorableValue(aNumber);
    else
        aWorkbook.SetValue(aSheet, aCell, aNumber);
}

void AddXlsxParts(XlsxParts& parts, WorkbookData& aWorkbook)
{
    for (std::size_t sheet = 0; sheet < aWorkbook.sheets.size(); ++sheet) {
        if (sheet < parts.hidden.size())
            aWorkbook.sheets[sheet].hidden = parts.hidden[sheet];
        if (sheet < parts.comments.size())
            aWorkbook.sheets[sheet].comments = std::move(parts.comments[sheet]);
        if (sheet < parts.numbers.size())
            for (const auto& [cell, number] : parts.numbers[sheet])
                PutNumber(aWorkbook, static_cast<std::uint32_t>(sheet), cell, number);
        if (sheet < parts.inlineTexts.size())
            for (const auto& [cell, text] : parts.inlineTexts[sheet])
                if (cell.row < kMaxRows && cell.column < kMaxColumns)
                    aWorkbook.SetValue(static_cast<std::uint32_t>(sheet), cell, text);
        if (sheet < parts.rowsAndColumns.size()) {
            RowsAndColumns& rowsAndColumns = parts.rowsAndColumns[sheet];
            SheetData& data = aWorkbook.sheets[sheet];
            data.hiddenRows = std::move(rowsAndColumns.hiddenRows);
            data.hiddenColumns = std::move(rowsAndColumns.hiddenColumns);
            for (const std::uint32_t row : rowsAndColumns.workedOutHeightRows)
                data.rowHeights.erase(row);
            // A hidden column is stored with no width when it has none of its own.
            for (const std::uint32_t column : data.hiddenColumns)
                if (const auto width = data.columnWidths.find(column);
                    width != data.columnWidths.end() && width->second == 0)
                    data.columnWidths.erase(width);
        }
        if (sheet < parts.errors.size())
            for (const auto& [cell, error] : parts.errors[sheet])
                PutError(aWorkbook, static_cast<std::uint32_t>(sheet), cell, error);
    }
    aWorkbook.date1904 = aWorkbook.date1904 || parts.date1904;
    for (const auto& [text, sheet] : parts.hiddenNames)
        for (DefinedName& name : aWorkbook.names)
            if (name.sheet == sheet && std::ranges::equal(name.name, text, [](char aLeft, char aRight) {
                    return std::tolower(static_cast<unsigned char>(aLeft)) ==
                           std::tolower(static_cast<unsigned char>(aRight));
                }))
                name.hidden = true; // names compare without regard to case
    for (const DroppedKind kind : parts.dropped.Kinds())
        aWorkbook.dropped.Add(kind);
    // A file written to be calculated on opening (libxlsxwriter's) holds no results worth showing.
    if (parts.calculateOnLoad)
        for (FormulaId formula = 0; formula < aWorkbook.formulas.IdLimit(); ++formula)
            if (aWorkbook.formulas.Holds(formula))
                aWorkbook.formulas[formula].result = std::monostate{};
}

// The cell's format changed by aChange: an existing workbook format, or a new one.
template <typename Change>
std::uint32_t ChangedFormat(WorkbookData& aWorkbook, std::uint32_t aFormat, Change&& aChange)
{
    CellFormat format = aFormat < aWorkbook.formats.size() ? aWorkbook.formats[aFormat] : aWorkbook.formats.front();
    aChange(format);
    if (aFormat < aWorkbook.formats.size() && format == aWorkbook.formats[aFormat])
        return aFormat;
    const auto found = std::ranges::find(aWorkbook.formats, format);
    if (found != aWorkbook.formats.end())
        return static_cast<std::uint32_t>(found - aWorkbook.formats.begin());
    aWorkbook.formats.push_back(format);
    return static_cast<std::uint32_t>(aWorkbook.formats.size() - 1);
}

// The default format with what a text style sets: an existing workbook format, or a new one.
std::uint32_t FormatOfTextStyle(WorkbookData& aWorkbook, const OdsTextStyle& aStyle)
{
    CellFormat format = aWorkbook.formats.front();
    Font font = aWorkbook.fonts.at(format.font);
    font.name = aStyle.fontName.value_or(font.name);
    font.sizePoints = aStyle.fontPoints.value_or(font.sizePoints);
    font.bold = aStyle.bold.value_or(font.bold);
    font.italic = aStyle.italic.value_or(font.italic);
    font.color = aStyle.color.value_or(font.color);
    font.underline = aStyle.underline.value_or(font.underline);
    format.horizontalAlignment = aStyle.horizontal.value_or(format.horizontalAlignment);
    const auto found = std::ranges::find(aWorkbook.fonts, font);
    format.font = static_cast<std::uint32_t>(found - aWorkbook.fonts.begin());
    if (found == aWorkbook.fonts.end())
        aWorkbook.fonts.push_back(font);
    return ChangedFormat(aWorkbook, 0, [&format](CellFormat& aFormat) { aFormat = format; });
}

void AddOdsParts(std::string_view aBytes, WorkbookData& aWorkbook)
{
    std::vector<OdsSheetParts> parts =
        WithArchive(aBytes, [](const orcus::zip_archive& anArchive) { return ReadOdsParts(anArchive); });
    for (std::uint32_t sheet = 0; sheet < aWorkbook.sheets.size() && sheet < parts.size(); ++sheet) {
        OdsSheetParts& part = parts[sheet];
        SheetData& data = aWorkbook.sheets[sheet];
        data.hidden = part.hidden;
        data.comments = std::move(part.comments);
        data.hiddenRows = std::move(part.hiddenRows);
        data.hiddenColumns = std::move(part.hiddenColumns);
        data.columnWidths = std::move(part.columnWidths);
        data.rowHeights = std::move(part.rowHeights);
        for (const CellArea& area : part.mergedAreas)
            if (!area.IsSingleCell())
                data.mergedAreas.push_back(area);
        // Cells the filter leaves out, or leaves a formatted blank.
        for (const auto& [cell, number] : part.numbers)
            if (const StoredCell* stored = data.cells.Find(cell); !stored || stored->kind == CellKind::Blank)
                aWorkbook.SetValue(sheet, cell, number);
        for (const auto& [cell, style] : part.textStyles)
            if (data.cells.Find(cell))
                aWorkbook.SetFormat(sheet, cell, FormatOfTextStyle(aWorkbook, style));
        for (const auto& [cell, code] : part.numberFormats)
            if (const StoredCell* stored = data.cells.Find(cell))
                aWorkbook.SetFormat(sheet, cell,
                                    ChangedFormat(aWorkbook, stored->format, [&code = code](CellFormat& aFormat) {
                                        aFormat.numberFormat = code;
                                    }));
        for (const CellAddress cell : part.wrappedCells)
            if (const StoredCell* stored = data.cells.Find(cell))
                aWorkbook.SetFormat(sheet, cell, ChangedFormat(aWorkbook, stored->format, [](CellFormat& aFormat) {
                                        aFormat.wrapText = true;
                                    }));
    }
}

// The parts the server reads itself come first, each inflated once by the check, then the rest of
// the package is checked, then liborcus reads it.
WorkbookData ReadCheckedXlsx(std::string_view aBytes, PackageEntries& anEntries)
{
    XlsxParts parts = ReadXlsxParts(anEntries);
    StyleExtras extras = ReadStyleExtras(anEntries);
    anEntries.CheckTheRest();
    WorkbookData workbook = ReadWithFilter<orcus::orcus_xlsx>(aBytes, formula_grammar_t::xlsx, std::move(extras));
    AddXlsxParts(parts, workbook);
    return workbook;
}

} // namespace

WorkbookData ReadXlsx(std::string_view aBytes)
{
    PackageEntries entries(aBytes);
    const auto relative = RelativeTargets(entries);
    if (relative.empty())
        return ReadCheckedXlsx(aBytes, entries);
    // The rewrite copies the other entries' bytes as they are: its own check covers them.
    const std::string rewritten = RewriteZip(aBytes, relative);
    PackageEntries rewrittenEntries(rewritten);
    return ReadCheckedXlsx(rewritten, rewrittenEntries);
}

WorkbookData ReadOds(std::string_view aBytes)
{
    CheckPackage(aBytes);
    WorkbookData workbook = ReadWithFilter<orcus::orcus_ods>(aBytes, formula_grammar_t::ods);
    AddOdsParts(aBytes, workbook);
    return workbook;
}

PackageKind KindOfPackage(std::string_view aBytes)
{
    if (!LooksLikeZip(aBytes))
        return PackageKind::Other;
    try {
        for (const ZipEntry& entry : ReadZipDirectory(aBytes)) {
            if (entry.name == "xl/workbook.xml")
                return PackageKind::Xlsx;
            if (entry.name == "content.xml")
                return PackageKind::Ods;
        }
    } catch (const PackageError&) {
        return PackageKind::Other;
    }
    return PackageKind::Other;
}

} // namespace wbs::xlsx
