/*
 * Translates the references in a formula text between A1 and R1C1 style and copies the rest as it
 * was typed. Each direction is one pass from left to right: quoted parts are copied whole, and a
 * token that does not read as a reference goes through unchanged. Coordinate links the two
 * notations: the readers fill it from one style and the writers spell it in the other. Relative
 * parts are offsets from the cell passed in, so one text can give different results for different
 * cells.
 */
#include "Server/Model/ReferenceStyle.h"

#include "Server/Workbook/CellReference.h"

#include <cctype>
#include <cstdint>

namespace wbs {
namespace {

// Bytes from 0x80 up count as part of a name, so a name with multi-byte UTF-8 characters stays one
// run and is not cut in the middle.
bool IsNameCharacter(char aCharacter)
{
    // The ctype functions are defined only for unsigned char values and EOF, while a plain char
    // may be negative.
    const auto c = static_cast<unsigned char>(aCharacter);
    return std::isalnum(c) != 0 || c == '_' || c == '.' || c >= 0x80;
}

bool IsLetter(char aCharacter) { return std::isalpha(static_cast<unsigned char>(aCharacter)) != 0; }
bool IsDigit(char aCharacter) { return std::isdigit(static_cast<unsigned char>(aCharacter)) != 0; }

// Copies a quoted text ("a""b") or a quoted sheet name ('My ''Sheet') whole, from its opening quote.
std::size_t CopyQuoted(std::string_view aText, std::size_t anAt, std::string& anOut)
{
    const char quote = aText[anAt];
    std::size_t at = anAt + 1;
    while (at < aText.size()) {
        if (aText[at] == quote) {
            // A doubled quote stands for a quote inside the text, so both are stepped over and the
            // scan goes on.
            if (at + 1 < aText.size() && aText[at + 1] == quote) {
                at += 2;
                continue;
            }
            ++at;
            break;
        }
        ++at;
    }
    // If the closing quote never comes, the scan has reached the end of the formula and the whole
    // rest is copied.
    anOut.append(aText.substr(anAt, at - anAt));
    return at;
}

// One coordinate of a reference: relative (an offset from the formula's cell) or absolute.
struct Coordinate {
    bool absolute = false;
    std::int64_t value = 0; // the 0-based position when absolute, else the offset
};

// Writes one coordinate in R1C1 style. With the letter R, absolute position 2 gives R3, offset -2
// gives R[-2] and offset 0 gives the letter alone.
std::string R1C1Part(char aLetter, const Coordinate& aCoordinate)
{
    if (aCoordinate.absolute)
        return aLetter + std::to_string(aCoordinate.value + 1);
    if (aCoordinate.value == 0)
        return std::string(1, aLetter);
    return aLetter + ("[" + std::to_string(aCoordinate.value) + "]");
}

// "$B$3", "B3", "$B3": the cell's coordinates, relative ones as offsets from aCell.
bool ReadA1Cell(std::string_view aToken, CellAddress aCell, Coordinate& aRow, Coordinate& aColumn)
{
    std::size_t at = 0;
    // The flags are set before the token is known to be a cell, so the results count only when
    // true is returned.
    aColumn.absolute = at < aToken.size() && aToken[at] == '$';
    at += aColumn.absolute ? 1 : 0;
    const std::size_t letters = at;
    while (at < aToken.size() && IsLetter(aToken[at]))
        ++at;
    if (at == letters || at - letters > 3)
        return false;
    const std::optional<std::uint32_t> column = ParseColumnLetters(aToken.substr(letters, at - letters));
    aRow.absolute = at < aToken.size() && aToken[at] == '$';
    at += aRow.absolute ? 1 : 0;
    const std::size_t digits = at;
    while (at < aToken.size() && IsDigit(aToken[at]))
        ++at;
    // The token must be used up: B3x is a name, and B without digits is no cell. The digit limit
    // also keeps stoll within its range.
    if (!column || at == digits || at != aToken.size() || at - digits > 6)
        return false;
    const std::int64_t row = std::stoll(std::string(aToken.substr(digits))) - 1;
    if (row < 0 || row >= kMaxRows)
        return false;
    // For a formula in C5 (row 4, column 2), $B3 gives the absolute column 1 and the row offset 2
    // - 4 = -2, later written as R[-2]C2.
    aColumn.value = aColumn.absolute ? *column : std::int64_t{*column} - aCell.column;
    aRow.value = aRow.absolute ? row : row - aCell.row;
    return true;
}

// "$B" or "B", "$3" or "3": one end of a whole-column or whole-row range.
bool ReadA1Line(std::string_view aToken, bool aColumn, std::uint32_t anOrigin, Coordinate& aLine)
{
    aLine.absolute = !aToken.empty() && aToken.front() == '$';
    const std::string_view body = aToken.substr(aLine.absolute ? 1 : 0);
    std::int64_t position = 0;
    if (aColumn) {
        const std::optional<std::uint32_t> column = ParseColumnLetters(body);
        if (!column || body.empty() || !IsLetter(body.back()))
            return false;
        position = *column;
    } else {
        if (body.empty() || body.size() > 5)
            return false;
        for (char digit : body)
            if (!IsDigit(digit))
                return false;
        position = std::stoll(std::string(body)) - 1;
        if (position < 0 || position >= kMaxRows)
            return false;
    }
    // anOrigin is the column or the row of the formula's cell, whichever matches aColumn.
    aLine.value = aLine.absolute ? position : position - anOrigin;
    return true;
}

// A run of name characters and dollar signs starting at anAt.
std::size_t RunEnd(std::string_view aText, std::size_t anAt)
{
    // Dollar signs belong to the run, so $B$3 comes out as one token.
    while (anAt < aText.size() && (IsNameCharacter(aText[anAt]) || aText[anAt] == '$'))
        ++anAt;
    return anAt;
}

// An R1C1 row or column part at anAt: the letter, then digits or a bracketed offset.
std::optional<Coordinate> ReadR1C1Part(std::string_view aText, std::size_t& anAt, char aLetter)
{
    // anAt moves only when a part is read. After a failure the caller can look for the other
    // letter at the same place.
    if (anAt >= aText.size() || std::toupper(static_cast<unsigned char>(aText[anAt])) != aLetter)
        return std::nullopt;
    std::size_t at = anAt + 1;
    // A bare letter keeps these defaults, offset 0, which means the formula's own row or column.
    Coordinate coordinate;
    if (at < aText.size() && aText[at] == '[') {
        std::size_t end = at + 1;
        if (end < aText.size() && (aText[end] == '-' || aText[end] == '+'))
            ++end;
        const std::size_t digits = end;
        while (end < aText.size() && IsDigit(aText[end]))
            ++end;
        if (end == digits || end >= aText.size() || aText[end] != ']' || end - digits > 6)
            return std::nullopt;
        // The sign is converted together with the digits; stoll accepts a leading plus as well as
        // a minus.
        coordinate.value = std::stoll(std::string(aText.substr(at + 1, end - at - 1)));
        at = end + 1;
    } else if (at < aText.size() && IsDigit(aText[at])) {
        std::size_t end = at;
        while (end < aText.size() && IsDigit(aText[end]))
            ++end;
        if (end - at > 6)
            return std::nullopt;
        coordinate.absolute = true;
        // R1 is position 0. R0 would be -1 and is refused.
        coordinate.value = std::stoll(std::string(aText.substr(at, end - at))) - 1;
        if (coordinate.value < 0)
            return std::nullopt;
        at = end;
    }
    anAt = at;
    return coordinate;
}

// An R1C1 reference token: a cell (both parts), a row (R only) or a column (C only).
struct R1C1Token {
    std::optional<Coordinate> row;
    std::optional<Coordinate> column;
    std::size_t end = 0;
};

// Reads the row part, then the column part from where the row ended; either may be absent, but not
// both. In RATE( the R reads as a row, but the A after it shows that this is a name.
std::optional<R1C1Token> ReadR1C1Token(std::string_view aText, std::size_t anAt)
{
    if (anAt > 0 && (IsNameCharacter(aText[anAt - 1]) || aText[anAt - 1] == '$'))
        return std::nullopt;
    std::size_t at = anAt;
    R1C1Token token;
    token.row = ReadR1C1Part(aText, at, 'R');
    token.column = ReadR1C1Part(aText, at, 'C');
    if (!token.row && !token.column)
        return std::nullopt;
    // The reference ends here: a letter, digit or parenthesis would make it a name or a function.
    if (at < aText.size() && (IsNameCharacter(aText[at]) || aText[at] == '(' || aText[at] == '!'))
        return std::nullopt;
    token.end = at;
    return token;
}

// A coordinate as a position on the sheet from aCell, if it stays on the sheet.
std::optional<std::uint32_t> Position(const Coordinate& aCoordinate, std::uint32_t anOrigin, std::uint32_t aLimit)
{
    // The sum is made in 64 bits with a sign, so an offset that leads above row 1 turns negative
    // and is caught below.
    const std::int64_t position = aCoordinate.absolute ? aCoordinate.value : anOrigin + aCoordinate.value;
    if (position < 0 || position >= aLimit)
        return std::nullopt;
    return static_cast<std::uint32_t>(position);
}

std::optional<std::string> A1Line(const Coordinate& aCoordinate, bool aColumn, CellAddress aCell)
{
    const std::optional<std::uint32_t> position =
        aColumn ? Position(aCoordinate, aCell.column, kMaxColumns) : Position(aCoordinate, aCell.row, kMaxRows);
    if (!position)
        return std::nullopt;
    return (aCoordinate.absolute ? "$" : "") + (aColumn ? ColumnName(*position) : std::to_string(*position + 1));
}

// Gives nothing when a part falls off the sheet, which A1FromR1C1 writes as #REF!. A1 style puts
// the column first, so the parts change places.
std::optional<std::string> A1Text(const R1C1Token& aToken, CellAddress aCell, bool aWholeLineAlone)
{
    if (aToken.row && aToken.column) {
        const auto column = A1Line(*aToken.column, true, aCell);
        const auto row = A1Line(*aToken.row, false, aCell);
        if (!column || !row)
            return std::nullopt;
        return *column + *row;
    }
    // Just one part is present here, since ReadR1C1Token refuses a token with neither.
    const bool column = aToken.column.has_value();
    const auto line = A1Line(column ? *aToken.column : *aToken.row, column, aCell);
    if (!line)
        return std::nullopt;
    // A single row or column has to be written as a range in A1 style: C2 becomes $B:$B. An end of
    // a longer range is written once.
    return aWholeLineAlone ? *line + ":" + *line : *line;
}

} // namespace

std::string R1C1FromA1(std::string_view aFormula, CellAddress aCell)
{
    // A constant is no formula, so a text such as B3 stays as it is.
    if (aFormula.empty() || aFormula.front() != '=')
        return std::string(aFormula);
    std::string out;
    for (std::size_t at = 0; at < aFormula.size();) {
        const char character = aFormula[at];
        if (character == '"' || character == '\'') {
            at = CopyQuoted(aFormula, at, out);
            continue;
        }
        if (!IsNameCharacter(character) && character != '$') {
            out += character;
            ++at;
            continue;
        }
        const std::size_t end = RunEnd(aFormula, at);
        const std::string_view token = aFormula.substr(at, end - at);
        const char next = end < aFormula.size() ? aFormula[end] : '\0';
        Coordinate row;
        Coordinate column;
        // A parenthesis makes the token a function, as in LOG10(, and an exclamation mark makes it
        // a sheet name, even if it looks like a cell.
        if (next != '(' && next != '!' && ReadA1Cell(token, aCell, row, column)) {
            out += R1C1Part('R', row) + R1C1Part('C', column);
            at = end;
            continue;
        }
        // Whole columns ("A:C") and rows ("3:5"): both ends read as lines of one kind.
        if (next == ':') {
            const std::size_t secondEnd = RunEnd(aFormula, end + 1);
            const std::string_view second = aFormula.substr(end + 1, secondEnd - end - 1);
            Coordinate first;
            Coordinate last;
            // Columns are tried first, then rows. A successful read sets the whole coordinate, so
            // nothing from the failed attempt is left in it.
            for (const bool isColumn : {true, false}) {
                const std::uint32_t origin = isColumn ? aCell.column : aCell.row;
                if (ReadA1Line(token, isColumn, origin, first) && ReadA1Line(second, isColumn, origin, last)) {
                    const char letter = isColumn ? 'C' : 'R';
                    out += R1C1Part(letter, first) + ":" + R1C1Part(letter, last);
                    at = secondEnd;
                    break;
                }
            }
            // secondEnd lies beyond the colon, so at equals it only if the range was converted.
            // Otherwise just the first token is copied, and the colon and what follows are read in
            // the next turns.
            if (at == secondEnd)
                continue;
        }
        out.append(token);
        at = end;
    }
    return out;
}

// In B3 (row 2, column 1) the formula =R[-1]C becomes =B2; in B1 the same text gives =#REF!, as
// the row would be -1.
std::string A1FromR1C1(std::string_view aFormula, CellAddress aCell)
{
    if (aFormula.empty() || aFormula.front() != '=')
        return std::string(aFormula);
    std::string out;
    for (std::size_t at = 0; at < aFormula.size();) {
        const char character = aFormula[at];
        if (character == '"' || character == '\'') {
            at = CopyQuoted(aFormula, at, out);
            continue;
        }
        std::optional<R1C1Token> token = ReadR1C1Token(aFormula, at);
        if (!token) {
            if (IsNameCharacter(character) || character == '$') {
                // The whole run is copied at once, so that no reference is found in the middle of
                // a name.
                const std::size_t end = RunEnd(aFormula, at);
                out.append(aFormula.substr(at, end - at));
                at = end;
            } else {
                out += character;
                ++at;
            }
            continue;
        }
        // A row or column alone is a whole one; two of one kind joined by a colon are a range of them.
        const bool line = !(token->row && token->column);
        std::optional<R1C1Token> second;
        if (line && token->end < aFormula.size() && aFormula[token->end] == ':') {
            second = ReadR1C1Token(aFormula, token->end + 1);
            // Both ends must be rows alone or columns alone. For R1:R2C3 the second is dropped: R1
            // is written as a whole row, and R2C3 is read afresh after the colon.
            if (second && (second->row.has_value() != token->row.has_value() || (second->row && second->column)))
                second.reset();
        }
        if (second) {
            const auto first = A1Text(*token, aCell, false);
            const auto last = A1Text(*second, aCell, false);
            // C1:C3 becomes $A:$C. If either end is off the sheet, one #REF! replaces the whole
            // range.
            out += first && last ? *first + ":" + *last : "#REF!";
            at = second->end;
            continue;
        }
        const auto text = A1Text(*token, aCell, line);
        out += text ? *text : "#REF!";
        at = token->end;
    }
    return out;
}

} // namespace wbs
