/*
 * Reads A1 references into 0-based areas and writes column letters back. Small readers move a
 * shared position along the text and return 1-based numbers, leaving 0 free to mean failure; their
 * callers refuse leftover characters and subtract 1. ParseA1Area tries cells first, then whole
 * columns, then whole rows, and ParseA1Areas applies it between commas.
 */
#include "Server/Workbook/CellReference.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace wbs {
namespace {

bool IsLetter(char aCharacter) { return std::isalpha(static_cast<unsigned char>(aCharacter)) != 0; }
bool IsDigit(char aCharacter) { return std::isdigit(static_cast<unsigned char>(aCharacter)) != 0; }

// Letters at aText[anAt...] as a 1-based column (0 when none, or past the last column).
std::uint32_t ReadColumn(std::string_view aText, std::size_t& anAt)
{
    // The dollar sign is skipped and not recorded, so "$B$3" and "B3" give the same result.
    if (anAt < aText.size() && aText[anAt] == '$')
        ++anAt;
    std::uint32_t column = 0;
    std::size_t letters = 0;
    // Letters count in base 26 with A as 1: "AB" is 1 * 26 + 2 = 28, and "IV" is 9 * 26 + 22 =
    // 256, the last column. Stopping after three letters rules out overflow; a fourth stays unread
    // and makes the caller refuse the text.
    for (; anAt < aText.size() && IsLetter(aText[anAt]) && letters < 3; ++anAt, ++letters)
        column =
            column * 26 + static_cast<std::uint32_t>(std::toupper(static_cast<unsigned char>(aText[anAt])) - 'A' + 1);
    return letters == 0 || column > kMaxColumns ? 0 : column;
}

// Digits at aText[anAt...] as a 1-based row (0 when none, or past the last row).
std::uint32_t ReadRow(std::string_view aText, std::size_t& anAt)
{
    if (anAt < aText.size() && aText[anAt] == '$')
        ++anAt;
    std::uint32_t row = 0;
    std::size_t digits = 0;
    // Six digits are enough for 65536 and cannot overflow. Leading zeros count towards the six, so
    // "A007" is row 7 but "A0000007" is refused; row "0" yields 0 and fails as well.
    for (; anAt < aText.size() && IsDigit(aText[anAt]) && digits < 6; ++anAt, ++digits)
        row = row * 10 + static_cast<std::uint32_t>(aText[anAt] - '0');
    return digits == 0 || row > kMaxRows ? 0 : row;
}

std::optional<CellAddress> ParseA1Cell(std::string_view aText)
{
    std::size_t at = 0;
    const std::uint32_t column = ReadColumn(aText, at);
    const std::uint32_t row = ReadRow(aText, at);
    if (column == 0 || row == 0 || at != aText.size())
        return std::nullopt;
    return CellAddress{row - 1, column - 1};
}

// One end of a whole-row or whole-column reference: "B" or "$B", "3" or "$3".
enum class Line { Column, Row };
std::optional<std::uint32_t> ParseLine(std::string_view aText, Line aLine)
{
    std::size_t at = 0;
    const std::uint32_t number = aLine == Line::Column ? ReadColumn(aText, at) : ReadRow(aText, at);
    if (number == 0 || at != aText.size())
        return std::nullopt;
    return number - 1;
}

CellArea Spanning(CellAddress aFirst, CellAddress aLast)
{
    // Ordering rows and columns separately makes "C4:A1" and "A4:C1" the same area as "A1:C4", and
    // keeps first no greater than last.
    return CellArea{std::min(aFirst.row, aLast.row), std::min(aFirst.column, aLast.column),
                    std::max(aFirst.row, aLast.row), std::max(aFirst.column, aLast.column)};
}

} // namespace

std::optional<CellArea> ParseA1Area(std::string_view aReference)
{
    const auto colon = aReference.find(':');
    if (colon == std::string_view::npos) {
        const auto cell = ParseA1Cell(aReference);
        return cell ? std::optional<CellArea>(CellArea::Single(cell->row, cell->column)) : std::nullopt;
    }
    const std::string_view left = aReference.substr(0, colon);
    const std::string_view right = aReference.substr(colon + 1);
    const auto first = ParseA1Cell(left);
    const auto last = ParseA1Cell(right);
    if (first && last)
        return Spanning(*first, *last);
    // A cell paired with a whole line, as in "A1:B", names no area.
    if (first || last)
        return std::nullopt;
    // "B:B" becomes column 1 from row 0 to the last row. Both ends must be of one kind, so "B:3"
    // fails here and in the row test below.
    if (const auto from = ParseLine(left, Line::Column), to = ParseLine(right, Line::Column); from && to)
        return Spanning(CellAddress{0, *from}, CellAddress{kMaxRows - 1, *to});
    if (const auto from = ParseLine(left, Line::Row), to = ParseLine(right, Line::Row); from && to)
        return Spanning(CellAddress{*from, 0}, CellAddress{*to, kMaxColumns - 1});
    return std::nullopt;
}

std::optional<std::vector<CellArea>> ParseA1Areas(std::string_view aReference)
{
    std::vector<CellArea> areas;
    for (;;) {
        const auto comma = aReference.find(',');
        // With no comma left, npos makes substr take the whole rest. An empty piece, as in "A1,"
        // or "A1,,B2", is no area and fails the entire reference.
        const std::optional<CellArea> area = ParseA1Area(aReference.substr(0, comma));
        if (!area)
            return std::nullopt;
        areas.push_back(*area);
        if (comma == std::string_view::npos)
            return areas;
        aReference.remove_prefix(comma + 1);
    }
}

std::optional<std::uint32_t> ParseColumnLetters(std::string_view aLetters) { return ParseLine(aLetters, Line::Column); }

std::string ColumnName(std::uint32_t aColumn)
{
    std::string letters;
    // There is no zero digit, hence the 1 subtracted at each step. Column 27 starts as 28: 27 % 26
    // = 1 gives "B", 27 / 26 = 1 gives "A" in front, so the name is "AB".
    for (std::uint32_t number = aColumn + 1; number > 0; number = (number - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (number - 1) % 26));
    return letters;
}

} // namespace wbs
