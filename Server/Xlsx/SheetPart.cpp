/*
 * Puts a sheet's rows, cells and merged areas into the XML that libxlsxwriter made for the same
 * sheet, appending to the zip entry piece by piece. Write splits the library's text round its
 * sheetData and drives the rest: WriteRows walks the cells, OpenRow begins each row, and WriteCell
 * hands formulas on to WriteFormula. OpenRow leaves the row's number in mRowText for the cells
 * that follow, so it has to run before WriteCell. A formula that cannot be converted raises
 * PackageError when the entry has already been begun.
 */
#include "Server/Xlsx/SheetPart.h"

#include "Server/Formula/FormulaError.h"
#include "Server/Formula/Parser.h"
#include "Server/Formula/ReferenceText.h"
#include "Server/Workbook/CellErrors.h"
#include "Server/Xlsx/ForeignFormula.h"
#include "Server/Xlsx/PackageError.h"
#include "Server/Xlsx/XmlText.h"

#include <charconv>
#include <cmath>

namespace wbs::xlsx {
namespace {

// Rows count from 0 inside and from 1 in the text, so row 4 is written as 5. This builds strings,
// which is fine for messages, the dimension and merged areas; WriteCell uses AppendColumnLetters
// instead.
std::string CellName(CellAddress aCell) { return formula::ColumnLetters(aCell.column) + std::to_string(aCell.row + 1); }

// The shortest text that reads back as the same double (std::to_chars without a precision).
void AppendNumber(ZipWriter& anArchive, double aNumber)
{
    // The shortest form of a double takes at most 24 characters, as in -2.2250738585072014e-308,
    // so the buffer cannot run out. No terminator is written, hence the length taken from ptr.
    char text[32];
    const std::to_chars_result written = std::to_chars(text, text + sizeof text, aNumber);
    anArchive.Append(std::string_view(text, static_cast<std::size_t>(written.ptr - text)));
}

// The column's letters ("A", "AB", "XFD"), made in place: no text is allocated for a cell.
void AppendColumnLetters(ZipWriter& anArchive, std::uint32_t aColumn)
{
    char letters[8];
    char* first = letters + sizeof letters;
    // The letters are digits from 1 to 26 with no zero, so one is taken off before each remainder
    // and division, and the text grows back from the buffer's end. Column 27 starts as 28: 27 % 26
    // gives B, 27 / 26 leaves 1, which gives A, so AB. The 64-bit number keeps the added one from
    // wrapping.
    for (std::uint64_t number = std::uint64_t{aColumn} + 1; number > 0; number = (number - 1) / 26)
        *--first = static_cast<char>('A' + (number - 1) % 26);
    anArchive.Append(std::string_view(first, static_cast<std::size_t>(letters + sizeof letters - first)));
}

std::string_view ErrorText(CellError anError)
{
    const std::string_view text = CellErrorText(anError);
    // A cell typed as an error needs some value, so an error without a text of its own goes out as
    // #N/A.
    return text.empty() ? "#N/A" : text;
}

// libxlsxwriter's part of a sheet without cells: what comes before its sheetData, and after.
struct LibraryPart {
    // Both views point into the library's part, which has to stay alive until the tail is written.
    std::string_view head;
    std::string_view tail;
};

LibraryPart SplitLibraryPart(std::string_view aPart, std::string_view aName)
{
    const std::size_t start = aPart.find("<sheetData");
    std::size_t end = std::string_view::npos;
    if (start != std::string_view::npos) {
        // The element may be one self-closing tag or a start and end tag; whatever stands between
        // the two is dropped. The 12 is the length of the self-closing tag and equally of the end
        // tag.
        if (aPart.substr(start).starts_with("<sheetData/>"))
            end = start + 12;
        else if (const std::size_t close = aPart.find("</sheetData>", start); close != std::string_view::npos)
            end = close + 12;
    }
    if (end == std::string_view::npos)
        throw PackageError("the package written has no sheet data in its part " + std::string(aName));
    return {aPart.substr(0, start), aPart.substr(end)};
}

// The head with its dimension made the cells' used area.
void AppendHead(ZipWriter& anArchive, std::string_view aHead, const SheetData& aSheet)
{
    constexpr std::string_view dimension = "<dimension ref=\"";
    const std::size_t at = aHead.find(dimension);
    const std::size_t end = at == std::string_view::npos ? at : aHead.find('"', at + dimension.size());
    // A head without a dimension goes out unchanged. Otherwise only the attribute's value is
    // replaced: end is its closing quote, where copying resumes.
    if (end == std::string_view::npos)
        return anArchive.Append(aHead);
    anArchive.Append(aHead.substr(0, at + dimension.size()));
    const std::optional<CellArea> used = aSheet.cells.UsedArea();
    // A sheet without cells is given A1, and an area of one cell is written as a single reference,
    // B2 and not B2:B2.
    const CellArea area = used.value_or(CellArea::Single(0, 0));
    anArchive.Append(CellName(area.TopLeft()));
    if (!area.IsSingleCell())
        anArchive.Append(":" + CellName({area.lastRow, area.lastColumn}));
    anArchive.Append(aHead.substr(end));
}

} // namespace

void RefuseCell(const SheetData& aSheet, CellAddress aCell, std::string_view aReason)
{
    throw PackageError("the cell " + CellName(aCell) + " of the sheet \"" + aSheet.name +
                       "\" cannot be saved: " + std::string(aReason));
}

SheetPartWriter::SheetPartWriter(const WorkbookData& aWorkbook, const formula::ParseContext& aContext,
                                 SharedStrings& aStrings, const std::vector<std::uint32_t>& aStyles)
    : mWorkbook(aWorkbook), mContext(aContext), mStrings(aStrings)
{
    mStyleAttributes.reserve(aStyles.size());
    // Built once per format so that a cell only appends it. The default style becomes an empty
    // string, which WriteCell also takes as the sign that a blank need not be written.
    for (const std::uint32_t style : aStyles)
        mStyleAttributes.push_back(style == 0 ? std::string() : " s=\"" + std::to_string(style) + "\"");
    // WriteCell falls back to entry 0, so the list must never be empty.
    if (mStyleAttributes.empty())
        mStyleAttributes.emplace_back();
}

void SheetPartWriter::Write(const SheetData& aSheet, std::string_view aLibraryPart, std::string_view aName,
                            ZipWriter& anArchive)
{
    // Splitting comes before BeginEntry, so a library part without sheetData is refused before the
    // entry is started.
    const LibraryPart library = SplitLibraryPart(aLibraryPart, aName);
    anArchive.BeginEntry(aName);
    AppendHead(anArchive, library.head, aSheet);
    anArchive.Append("<sheetData>");
    WriteRows(aSheet, anArchive);
    anArchive.Append("</sheetData>");
    // The worksheet schema fixes the order of elements: merged areas follow the sheet data and
    // precede the page margins and drawing in the tail.
    WriteMergedAreas(aSheet, anArchive);
    anArchive.Append(library.tail);
    anArchive.EndEntry();
}

// Rows in order: those with cells, and those with a height of their own or hidden, cells or not.
void SheetPartWriter::WriteRows(const SheetData& aSheet, ZipWriter& anArchive)
{
    std::vector<std::uint32_t> styledRows;
    for (const auto& [row, height] : aSheet.rowHeights)
        styledRows.push_back(row);
    // A hidden row with its own height is already listed; a second entry would write the row
    // twice.
    for (const std::uint32_t row : aSheet.hiddenRows)
        if (!aSheet.rowHeights.contains(row))
            styledRows.push_back(row);
    // The list is walked once, forwards, beside the cells, so it has to ascend.
    std::ranges::sort(styledRows);
    auto nextStyled = styledRows.begin();
    // Minus one means that no row is open yet; the signed 64-bit type holds it beside every row
    // number.
    std::int64_t openRow = -1;
    const auto closeRow = [&] {
        if (openRow >= 0)
            anArchive.Append("</row>");
    };
    // Rows without cells before aRow, each on its own.
    const auto writeStyledBefore = [&](std::uint32_t aRow) {
        for (; nextStyled != styledRows.end() && *nextStyled < aRow; ++nextStyled) {
            OpenRow(aSheet, *nextStyled, anArchive);
            anArchive.Append("</row>");
        }
    };
    aSheet.cells.VisitByRows(CellArea::WholeSheet(), [&](CellAddress aCell, const StoredCell& aStored) {
        // A cell in a new row ends the open one, writes the listed rows in between, and passes
        // over the new row's own entry because OpenRow writes its height and hidden mark anyway.
        // With cells in rows 2 and 5 and heights on 3 and 5, row 3 goes out alone and row 5 once,
        // with its cells.
        if (aCell.row != openRow) {
            closeRow();
            writeStyledBefore(aCell.row);
            if (nextStyled != styledRows.end() && *nextStyled == aCell.row)
                ++nextStyled;
            OpenRow(aSheet, aCell.row, anArchive);
            openRow = aCell.row;
        }
        WriteCell(aSheet, aCell, aStored, anArchive);
    });
    // After the last cell its row is still open, and listed rows below it remain. On a sheet
    // without cells this writes all of them.
    closeRow();
    writeStyledBefore(kMaxRows);
}

void SheetPartWriter::OpenRow(const SheetData& aSheet, std::uint32_t aRow, ZipWriter& anArchive)
{
    mRowTextLength = static_cast<std::size_t>(std::to_chars(mRowText, mRowText + sizeof mRowText, aRow + 1).ptr - mRowText);
    const std::string_view number(mRowText, mRowTextLength);
    anArchive.Append("<row r=\"");
    anArchive.Append(number);
    anArchive.Append('"');
    // customHeight marks the height as set, not worked out from the contents; ScanSheetPart tells
    // the two apart by the same attribute.
    if (const auto height = aSheet.rowHeights.find(aRow); height != aSheet.rowHeights.end()) {
        anArchive.Append(" ht=\"");
        AppendNumber(anArchive, height->second);
        anArchive.Append("\" customHeight=\"1\"");
    }
    if (aSheet.hiddenRows.contains(aRow))
        anArchive.Append(" hidden=\"1\"");
    anArchive.Append('>');
}

void SheetPartWriter::WriteCell(const SheetData& aSheet, CellAddress aCell, const StoredCell& aStored,
                                ZipWriter& anArchive)
{
    // A format number past the list is written in the style of format 0.
    const std::string& style = mStyleAttributes[aStored.format < mStyleAttributes.size() ? aStored.format : 0];
    const bool emptyText = aStored.kind == CellKind::Text && mWorkbook.texts.Text(aStored.TextIndex()).empty();
    // The row's start tag is out by now, so a row whose cells are all skipped here stays as an
    // empty row element.
    if ((aStored.kind == CellKind::Blank || emptyText) && style.empty())
        return; // nothing to keep
    anArchive.Append("<c r=\"");
    AppendColumnLetters(anArchive, aCell.column);
    anArchive.Append(std::string_view(mRowText, mRowTextLength));
    anArchive.Append('"');
    anArchive.Append(style);
    switch (aStored.kind) {
    case CellKind::Blank: anArchive.Append("/>"); return;
    case CellKind::Number:
        if (!std::isfinite(aStored.NumberValue())) {
            anArchive.Append(" t=\"e\"><v>#NUM!</v></c>"); // as the workbook stores such a number
            return;
        }
        anArchive.Append("><v>");
        AppendNumber(anArchive, aStored.NumberValue());
        anArchive.Append("</v></c>");
        return;
    case CellKind::Text: {
        // An empty text that gets this far has a style, so it is written like a styled blank and
        // takes no place in the shared strings.
        if (emptyText) {
            anArchive.Append("/>");
            return;
        }
        char index[12];
        const auto written = std::to_chars(index, index + sizeof index, mStrings.IndexOf(aStored.TextIndex()));
        anArchive.Append(" t=\"s\"><v>");
        anArchive.Append(std::string_view(index, static_cast<std::size_t>(written.ptr - index)));
        anArchive.Append("</v></c>");
        return;
    }
    case CellKind::Boolean: anArchive.Append(aStored.BooleanValue() ? " t=\"b\"><v>1</v></c>" : " t=\"b\"><v>0</v></c>"); return;
    case CellKind::Error:
        anArchive.Append(" t=\"e\"><v>");
        anArchive.Append(ErrorText(aStored.ErrorValue()));
        anArchive.Append("</v></c>");
        return;
    case CellKind::Formula: WriteFormula(aSheet, aCell, aStored, anArchive); return;
    }
}

// The formula in the package's grammar, and its result typed: a number as it is, a text as t="str",
// a Boolean as t="b", an error as t="e". One never calculated gets an empty text, which readers
// (this server's too) calculate on opening, as the workbook part then asks.
void SheetPartWriter::WriteFormula(const SheetData& aSheet, CellAddress aCell, const StoredCell& aStored,
                                   ZipWriter& anArchive)
{
    const StoredFormula& stored = mWorkbook.formulas[aStored.FormulaIndex()];
    std::string text;
    // The stored text is parsed and printed anew in the package's grammar. A FormulaError from
    // either step ends the save with a message that names the cell.
    try {
        text = ToXlsxFormula(formula::ParseFormula(stored.text, mContext));
    } catch (const formula::FormulaError& error) {
        RefuseCell(aSheet, aCell, error.what());
    }
    const CellValue& result = stored.result;
    const double* number = std::get_if<double>(&result);
    // Infinity and NaN have no number text in the format. Clearing the pointer sends them to the
    // error branches below, where the result is still recognised as a double.
    if (number && !std::isfinite(*number))
        number = nullptr;
    // The type belongs in the start tag and the value follows the formula, so the result's kind is
    // tested twice and both chains must agree. An infinite result gets the error type here and
    // #NUM! below; an empty one gets the text type and no text.
    if (number)
        anArchive.Append("><f>");
    else if (std::holds_alternative<bool>(result))
        anArchive.Append(" t=\"b\"><f>");
    else if (std::holds_alternative<CellError>(result) || std::holds_alternative<double>(result))
        anArchive.Append(" t=\"e\"><f>");
    else
        anArchive.Append(" t=\"str\"><f>");
    AppendXmlText(anArchive, text, XmlTextKind::Formula);
    anArchive.Append("</f><v>");
    // A result of no known kind is one not calculated yet. Its flag is not reset between sheets,
    // so WroteUncalculated answers for everything this writer has written.
    if (number)
        AppendNumber(anArchive, *number);
    else if (const bool* flag = std::get_if<bool>(&result))
        anArchive.Append(*flag ? '1' : '0');
    else if (const CellError* error = std::get_if<CellError>(&result))
        anArchive.Append(ErrorText(*error));
    else if (std::holds_alternative<double>(result))
        anArchive.Append("#NUM!");
    else if (const std::string* shown = std::get_if<std::string>(&result))
        AppendXmlText(anArchive, *shown, XmlTextKind::Formula);
    else
        mUncalculated = true;
    anArchive.Append("</v></c>");
}

void SheetPartWriter::WriteMergedAreas(const SheetData& aSheet, ZipWriter& anArchive)
{
    // The count stands in the start tag, so it is taken before any area is written, with the same
    // test as the loop below. Areas of one cell merge nothing, and with none left the element is
    // omitted, since it may not be empty.
    std::size_t count = 0;
    for (const CellArea& area : aSheet.mergedAreas)
        count += area.IsSingleCell() ? 0 : 1;
    if (count == 0)
        return;
    anArchive.Append("<mergeCells count=\"" + std::to_string(count) + "\">");
    for (const CellArea& area : aSheet.mergedAreas)
        if (!area.IsSingleCell())
            anArchive.Append("<mergeCell ref=\"" + CellName(area.TopLeft()) + ":" +
                             CellName({area.lastRow, area.lastColumn}) + "\"/>");
    anArchive.Append("</mergeCells>");
}

} // namespace wbs::xlsx
