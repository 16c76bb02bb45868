/*
 * Builds the sheet as one UTF-8 string and encodes it as the last step. Cells arrive from
 * VisitByRows, while row and column record how far the text has got, so the gap before a cell is
 * filled with line ends and separators once that cell is reached. The caller's aShown, when set,
 * decides the displayed text; otherwise the value and its number format do.
 */
#include "Server/Csv/CsvWriter.h"

#include "Server/Workbook/BuiltInNumberFormats.h"
#include "Server/Workbook/CellText.h"
#include "Server/Workbook/NumberFormat.h"

#include <algorithm>

namespace wbs::csv {
namespace {

void AppendField(std::string& anOut, std::string_view aText, char aSeparator)
{
    if (aText.find_first_of(std::string{aSeparator, '"', '\r', '\n'}) == std::string_view::npos) {
        anOut.append(aText);
        return;
    }
    // The text say "hi" is written as "say ""hi""".
    anOut.push_back('"');
    for (const char character : aText) {
        if (character == '"')
            anOut.push_back('"');
        anOut.push_back(character);
    }
    anOut.push_back('"');
}

} // namespace

std::string WriteDelimitedText(const WorkbookData& aWorkbook, std::uint32_t aSheet, const TextFileKind& aKind,
                               const ShownText& aShown)
{
    const SheetData& sheet = aWorkbook.sheets.at(aSheet);
    std::string text;
    const std::optional<CellArea> used = sheet.cells.UsedArea();
    // An empty sheet gives no lines, just the byte order mark if the encoding has one.
    if (!used)
        return EncodeText(text, aKind.encoding);
    const std::uint32_t lastColumn = used->lastColumn;
    // Takes the separators already in the line and adds the missing ones. With columns A to D and
    // a value x in B alone, ",x," holds two, so one more gives ",x,,".
    const auto endLine = [&](std::uint32_t aColumnsWritten) {
        text.append(lastColumn - aColumnsWritten, aKind.separator);
        text.append("\r\n");
    };
    std::uint32_t row = 0;
    std::uint32_t column = 0; // the column the next field would be
    std::string shown;
    sheet.cells.VisitByRows(CellArea{0, 0, used->lastRow, lastColumn}, [&](CellAddress anAddress,
                                                                           const StoredCell& aCell) {
        // Relies on cells coming in row order. After a cell in the last column, column is
        // lastColumn + 1, and without std::min the subtraction in endLine would wrap around.
        for (; row < anAddress.row; ++row, column = 0)
            endLine(std::min(column, lastColumn));
        for (; column < anAddress.column; ++column)
            text.push_back(aKind.separator);
        const CellValueView value = aWorkbook.ValueOf(aCell);
        const CellFormat& format =
            aCell.format < aWorkbook.formats.size() ? aWorkbook.formats[aCell.format] : aWorkbook.formats.front();
        const double* number = std::get_if<double>(&value);
        if (aShown) {
            shown = aShown(value, format);
            AppendField(text, shown, aKind.separator);
        } else if (const auto* plain = std::get_if<std::string_view>(&value);
                   plain && IsGeneralFormat(format.numberFormat)) {
            AppendField(text, *plain, aKind.separator);
        } else if (number && IsGeneralFormat(format.numberFormat)) {
            AppendField(text, GeneralNumberText(*number), aKind.separator);
        } else if (number && aWorkbook.date1904 && IsDateFormat(format.numberFormat)) {
            // Serial 0 of a 1904 workbook is formatted as 1462, the same day counted in the 1900
            // system.
            AppendField(text, FormattedText(*number + 1462, format.numberFormat), aKind.separator); // from 1904-01-01
        } else {
            AppendField(text, FormattedText(ToValue(value), format.numberFormat), aKind.separator);
        }
        if (column < lastColumn)
            text.push_back(aKind.separator);
        ++column;
    });
    // Ends the line of the last cell too, so the text finishes with CR LF.
    for (; row <= used->lastRow; ++row, column = 0)
        endLine(std::min(column, lastColumn));
    return EncodeText(text, aKind.encoding);
}

} // namespace wbs::csv
