#include "Server/Xlsx/NameDistances.h"

#include "Server/Workbook/CellValue.h"

#include <cctype>
#include <cstdint>

namespace wbs::xlsx {
namespace {

constexpr std::uint64_t kXlsxRows = 1048576;
constexpr std::uint64_t kXlsxColumns = 16384;

bool IsWordCharacter(char aCharacter)
{
    return std::isalnum(static_cast<unsigned char>(aCharacter)) || aCharacter == '_' || aCharacter == '.';
}

// A position of a grid of aFrom places on one of aTo: the upper half counts from the far edge.
// False when it is in neither half of the smaller grid (it stays as written).
bool Regrid(std::uint64_t& aPosition, std::uint64_t aFrom, std::uint64_t aTo)
{
    const std::uint64_t smaller = aFrom < aTo ? aFrom : aTo;
    if (aPosition >= aFrom)
        return false;
    if (aPosition < smaller / 2)
        return true;
    if (aFrom - aPosition > smaller / 2)
        return false;
    aPosition = aTo - (aFrom - aPosition);
    return true;
}

std::string ColumnLetters(std::uint64_t aColumn)
{
    std::string letters;
    for (std::uint64_t rest = aColumn + 1; rest > 0; rest = (rest - 1) / 26)
        letters.insert(letters.begin(), static_cast<char>('A' + (rest - 1) % 26));
    return letters;
}

// Copies aText, each cell corner outside quotes ("$A$1", "B65536") moved from one grid to the other.
std::string Regridded(std::string_view aText, std::uint64_t aRowsFrom, std::uint64_t aRowsTo,
                      std::uint64_t aColumnsFrom, std::uint64_t aColumnsTo)
{
    std::string out;
    out.reserve(aText.size() + 8);
    std::size_t at = 0;
    while (at < aText.size()) {
        const char character = aText[at];
        if (character == '"' || character == '\'') { // a text or a quoted sheet name, copied whole
            std::size_t end = at + 1;
            while (end < aText.size()) {
                if (aText[end] != character) {
                    ++end;
                } else if (end + 1 < aText.size() && aText[end + 1] == character) {
                    end += 2; // a doubled quote stands for itself
                } else {
                    ++end;
                    break;
                }
            }
            out.append(aText.substr(at, end - at));
            at = end;
            continue;
        }
        if (at > 0 && IsWordCharacter(aText[at - 1])) {
            out.push_back(character);
            ++at;
            continue;
        }
        // $?letters$?digits, not followed by a word character, "(" or "!".
        std::size_t end = at;
        const bool columnAbsolute = end < aText.size() && aText[end] == '$';
        end += columnAbsolute ? 1 : 0;
        const std::size_t lettersStart = end;
        while (end < aText.size() && std::isalpha(static_cast<unsigned char>(aText[end])) && end - lettersStart < 4)
            ++end;
        const std::size_t lettersEnd = end;
        const bool rowAbsolute = end < aText.size() && aText[end] == '$';
        end += rowAbsolute ? 1 : 0;
        const std::size_t digitsStart = end;
        while (end < aText.size() && std::isdigit(static_cast<unsigned char>(aText[end])) && end - digitsStart < 8)
            ++end;
        const bool corner = lettersEnd > lettersStart && lettersEnd - lettersStart <= 3 && end > digitsStart &&
                            aText[digitsStart] != '0' &&
                            (end >= aText.size() || (!IsWordCharacter(aText[end]) && aText[end] != '(' && aText[end] != '!'));
        if (!corner) {
            out.push_back(character);
            ++at;
            continue;
        }
        std::uint64_t column = 0;
        for (std::size_t letter = lettersStart; letter < lettersEnd; ++letter)
            column = column * 26 + static_cast<std::uint64_t>(std::toupper(static_cast<unsigned char>(aText[letter])) - 'A' + 1);
        --column;
        std::uint64_t row = std::stoull(std::string(aText.substr(digitsStart, end - digitsStart))) - 1;
        const bool columnKept = columnAbsolute || Regrid(column, aColumnsFrom, aColumnsTo);
        const bool rowKept = rowAbsolute || Regrid(row, aRowsFrom, aRowsTo);
        if (!columnKept || !rowKept) {
            out.append(aText.substr(at, end - at)); // outside both grids' halves: left for the parser to judge
        } else {
            out += (columnAbsolute ? "$" : "") + ColumnLetters(column) + (rowAbsolute ? "$" : "") + std::to_string(row + 1);
        }
        at = end;
    }
    return out;
}

} // namespace

std::string WidenNameDistances(std::string_view aDefinition)
{
    return Regridded(aDefinition, kMaxRows, kXlsxRows, kMaxColumns, kXlsxColumns);
}

std::string NarrowNameDistances(std::string_view aDefinition)
{
    return Regridded(aDefinition, kXlsxRows, kMaxRows, kXlsxColumns, kMaxColumns);
}

} // namespace wbs::xlsx
