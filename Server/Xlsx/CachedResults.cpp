/*
 * Edits a finished .xlsx package by replacing some of its XML parts. WithCachedResults opens the
 * zip from memory, takes out the workbook part and the part of each sheet that has results,
 * changes them as plain text and hands the replacements to RewriteZip. Nothing here parses XML:
 * the edits search for exact spellings, so they depend on how the package's writer orders and
 * quotes its attributes. A part or cell that cannot be found raises PackageError, and no package
 * is returned.
 */
#include "Server/Xlsx/CachedResults.h"

#include "Server/Formula/ReferenceText.h"
#include "Server/Workbook/CellErrors.h"
#include "Server/Xlsx/PackageError.h"
#include "Server/Xlsx/ZipPart.h"
#include "Server/Xlsx/ZipRewrite.h"

#include <orcus/zip_archive.hpp>
#include <orcus/zip_archive_stream.hpp>

namespace wbs::xlsx {
namespace {

// Works character by character, so the ampersand of an entity just added is not escaped again:
// "a<b" becomes "a&lt;b".
std::string Escaped(std::string_view aText)
{
    std::string text;
    for (const char character : aText) {
        switch (character) {
        case '&': text += "&amp;"; break;
        case '<': text += "&lt;"; break;
        case '>': text += "&gt;"; break;
        case '"': text += "&quot;"; break;
        default: text.push_back(character);
        }
    }
    return text;
}

// The cell's type attribute and its value's text.
std::pair<std::string_view, std::string> TypedValue(const CellValue& aValue)
{
    // "str" marks a formula's text result stored in the cell itself, not as an index into the
    // shared strings.
    if (const auto* text = std::get_if<std::string>(&aValue))
        return {"str", Escaped(*text)};
    if (const auto* flag = std::get_if<bool>(&aValue))
        return {"b", *flag ? "1" : "0"};
    // An error without a text of its own is stored as #N/A, so the value is not left empty.
    if (const auto* error = std::get_if<CellError>(&aValue))
        return {"e", std::string(CellErrorText(*error).empty() ? "#N/A" : CellErrorText(*error))};
    return {{}, {}};
}

std::string Part(const orcus::zip_archive& anArchive, const std::string& aName)
{
    std::optional<std::string> part = ReadPart(anArchive, aName);
    if (!part)
        throw PackageError("the package written has no part " + aName);
    return std::move(*part);
}

std::string MendedWorkbookPart(std::string aPart, bool aDate1904, bool aCalculateOnOpening)
{
    constexpr std::string_view calculate = " fullCalcOnLoad=\"1\"";
    // The leading space belongs to the search text, so erasing it leaves the neighbouring
    // attributes separated by one space.
    if (const auto at = aPart.find(calculate); at != std::string::npos && !aCalculateOnOpening)
        aPart.erase(at, calculate.size());
    // 11 is the length of the searched element start, so the new attribute lands right behind the
    // element name and before the attributes already there. A part without that element stays
    // unchanged.
    if (aDate1904)
        if (const auto at = aPart.find("<workbookPr"); at != std::string::npos)
            aPart.insert(at + 11, " date1904=\"1\"");
    return aPart;
}

} // namespace

std::string SheetWithResults(std::string_view aSheet, const std::vector<CachedResult>& aResults)
{
    std::string sheet;
    sheet.reserve(aSheet.size() + aResults.size() * 16);
    std::size_t at = 0;
    for (const CachedResult& result : aResults) {
        // Rows and columns count from 0, so row 0, column 0 is looked up as A1. The closing quote
        // is part of the search text; without it A1 would also match A10.
        const std::string start =
            "<c r=\"" + formula::ColumnLetters(result.cell.column) + std::to_string(result.cell.row + 1) + "\"";
        // The search goes on from the end of the previous cell, so the results must come in the
        // order of the cells in the part; one out of order is not found and raises the error
        // below.
        const std::size_t cell = aSheet.find(start, at);
        const std::size_t end = cell == std::string_view::npos ? cell : aSheet.find("</c>", cell);
        if (end == std::string_view::npos)
            throw PackageError("the package written has no formula cell " + start.substr(6));
        // This may find the value of a later cell when this one has none, hence the comparison
        // with end below.
        const std::size_t value = aSheet.find("<v>", cell);
        const auto [type, text] = TypedValue(result.value);
        sheet.append(aSheet.substr(at, cell + start.size() - at));
        sheet.append(" t=\"").append(type).append("\"");
        if (value == std::string_view::npos || value > end) {
            sheet.append(aSheet.substr(cell + start.size(), end - cell - start.size()));
            sheet.append("<v>").append(text).append("</v>");
        } else {
            // Copies up to the old value and writes the new one in its place. A cell with formula
            // A1 and value 0 that gets the text "x" keeps its formula and now holds "x".
            sheet.append(aSheet.substr(cell + start.size(), value - cell - start.size()));
            sheet.append("<v>").append(text).append("</v>");
        }
        // The cell's closing tag is not copied yet; it goes out with the next piece or with the
        // rest after the loop.
        at = end;
    }
    sheet.append(aSheet.substr(at));
    return sheet;
}

std::string WithCachedResults(std::string_view aPackage, const std::vector<std::vector<CachedResult>>& aResults,
                              bool aDate1904, bool aCalculateOnOpening)
{
    orcus::zip_archive_stream_blob stream(reinterpret_cast<const std::uint8_t*>(aPackage.data()), aPackage.size());
    orcus::zip_archive archive(&stream);
    std::map<std::string, std::string> replacements;
    try {
        archive.load();
        replacements["xl/workbook.xml"] =
            MendedWorkbookPart(Part(archive, "xl/workbook.xml"), aDate1904, aCalculateOnOpening);
        for (std::size_t sheet = 0; sheet < aResults.size(); ++sheet) {
            if (aResults[sheet].empty())
                continue;
            // libxlsxwriter names its sheet parts in order.
            const std::string name = "xl/worksheets/sheet" + std::to_string(sheet + 1) + ".xml";
            replacements[name] = SheetWithResults(Part(archive, name), aResults[sheet]);
        }
    } catch (const orcus::zip_error& error) {
        throw PackageError(std::string("the package written cannot be read back: ") + error.what());
    }
    return RewriteZip(aPackage, replacements);
}

} // namespace wbs::xlsx
