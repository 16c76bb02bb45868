/*
 * Writes references as formula text, tells when a sheet name needs quotes, and brings a
 * reference's corners and shape to one normal form. AppendReference puts the sheet prefix first,
 * then the cells as the shape asks. Numbers and column letters are made backwards in small stack
 * buffers, last character first, and appended to the caller's string. Corners are written as they
 * stand, so NormaliseReference must run before it where B3:A1 should read A1:B3.
 */
#include "Server/Formula/ReferenceText.h"

#include "Server/Formula/AsciiCharacters.h"

#include <algorithm>
#include <charconv>
#include <utility>

namespace wbs::formula {
namespace {

std::size_t SkipDigits(std::string_view aText, std::size_t anAt)
{
    while (anAt < aText.size() && IsDigit(aText[anAt]))
        ++anAt;
    return anAt;
}

// Letters then digits ("A1", "XFD1048576"), whatever the grid's size.
bool ReadsAsA1Cell(std::string_view aName)
{
    std::size_t at = 0;
    while (at < aName.size() && IsAsciiLetter(aName[at]))
        ++at;
    // More than three letters make a plain word, so Sheet1 needs no quotes on this count while
    // ABC12 does. Letters with nothing after them are no cell either.
    if (at == 0 || at > 3 || at == aName.size())
        return false;
    return SkipDigits(aName, at) == aName.size();
}

// "R", "C", "R1", "C2", "RC", "R1C1": references in the other notation.
bool ReadsAsR1C1(std::string_view aName)
{
    std::size_t at = 0;
    const bool row = at < aName.size() && (aName[at] == 'R' || aName[at] == 'r');
    if (row)
        at = SkipDigits(aName, at + 1);
    // The column part is optional after a row part. Rate stops at position 1, fails the length
    // check below and stays a plain word, while RC12 is read to its end.
    if (at < aName.size() && (aName[at] == 'C' || aName[at] == 'c'))
        at = SkipDigits(aName, at + 1);
    else if (!row)
        return false;
    return at == aName.size();
}

// Writes backwards from anEnd: the letters of a column or the digits of a row number; returns
// where they start.
char* ColumnLettersBefore(char* anEnd, std::uint32_t aColumn)
{
    // Letters have no zero digit, so 1 is taken off before each division. Column 255 starts as
    // 256: 255 % 26 is 21, V, and 255 / 26 is 9; then 8 % 26 is 8, I, and 8 / 26 ends the loop. In
    // 32 bits the largest column would wrap to 0 and write nothing.
    std::uint64_t number = std::uint64_t{aColumn} + 1;
    while (number > 0) {
        *--anEnd = static_cast<char>('A' + (number - 1) % 26);
        number = (number - 1) / 26;
    }
    return anEnd;
}

char* DigitsBefore(char* anEnd, std::uint64_t aNumber)
{
    // The body runs before the test, so 0 still gives one digit.
    do {
        *--anEnd = static_cast<char>('0' + aNumber % 10);
        aNumber /= 10;
    } while (aNumber > 0);
    return anEnd;
}

void AppendRowNumber(std::string& aText, std::uint32_t aRow)
{
    char digits[24];
    char* const end = digits + sizeof digits;
    aText.append(DigitsBefore(end, std::uint64_t{aRow} + 1), end);
}

// A corner is made in a buffer and appended at once: "$IV$65536" at most.
void AppendCorner(std::string& aText, const CellCorner& aCorner)
{
    char corner[48];
    char* const end = corner + sizeof corner;
    char* first = DigitsBefore(end, std::uint64_t{aCorner.row} + 1);
    if (aCorner.rowAbsolute)
        *--first = '$';
    first = ColumnLettersBefore(first, aCorner.column);
    if (aCorner.columnAbsolute)
        *--first = '$';
    aText.append(first, end);
}

void AppendQuoted(std::string& aText, std::string_view aName)
{
    // An apostrophe is doubled, since a single one would end the quoted name: It's becomes It''s.
    for (const char character : aName) {
        if (character == '\'')
            aText += '\'';
        aText += character;
    }
}

} // namespace

void AppendColumnLetters(std::string& aText, std::uint32_t aColumn)
{
    char letters[16];
    char* const end = letters + sizeof letters;
    aText.append(ColumnLettersBefore(end, aColumn), end);
}

std::string ColumnLetters(std::uint32_t aColumn)
{
    std::string letters;
    AppendColumnLetters(letters, aColumn);
    return letters;
}

bool SheetNameNeedsQuotes(std::string_view aName)
{
    // The empty name is caught first because front() needs a character.
    if (aName.empty() || IsDigit(aName.front()) || aName.front() == '.')
        return true;
    if (!std::all_of(aName.begin(), aName.end(), IsNameCharacter))
        return true;
    return ReadsAsA1Cell(aName) || ReadsAsR1C1(aName);
}

bool SameSheetName(std::string_view aLeft, std::string_view aRight)
{
    // std::equal reads as many characters from the right as the left has, so the sizes must match
    // first.
    return aLeft.size() == aRight.size() && std::equal(aLeft.begin(), aLeft.end(), aRight.begin(),
                                                       [](char a, char b) { return UpperAscii(a) == UpperAscii(b); });
}

void AppendSheetPrefix(std::string& aText, const Reference& aReference)
{
    if (aReference.sheets.empty())
        return;
    // One pair of quotes encloses both names of a 3-D range, so one name that needs them quotes
    // the whole: My Sheet and Other give 'My Sheet:Other'!.
    const bool quoted = std::any_of(aReference.sheets.begin(), aReference.sheets.end(),
                                    [](const std::string& aName) { return SheetNameNeedsQuotes(aName); });
    if (quoted)
        aText += '\'';
    for (std::size_t i = 0; i < aReference.sheets.size(); ++i) {
        if (i > 0)
            aText += ':';
        if (quoted)
            AppendQuoted(aText, aReference.sheets[i]);
        else
            aText += aReference.sheets[i];
    }
    if (quoted)
        aText += '\'';
    aText += '!';
}

void NormaliseReference(Reference& aReference)
{
    if (aReference.shape == ReferenceShape::Cell)
        return;
    CellCorner& first = aReference.first;
    CellCorner& last = aReference.last;
    // Rows and columns are ordered apart, each position taking its $ along: $B3:A$1 becomes
    // A$1:$B3.
    if (first.row > last.row) {
        std::swap(first.row, last.row);
        std::swap(first.rowAbsolute, last.rowAbsolute);
    }
    if (first.column > last.column) {
        std::swap(first.column, last.column);
        std::swap(first.columnAbsolute, last.columnAbsolute);
    }
    const bool allRows = first.row == 0 && last.row == kMaxRows - 1;
    const bool allColumns = first.column == 0 && last.column == kMaxColumns - 1;
    // Rows are tried before columns, so a reference over the whole grid ends as rows, whether it
    // came as an area or as columns. The $ flags the shape does not use are cleared because
    // operator== compares them too.
    if (aReference.shape == ReferenceShape::Rows || allColumns) {
        aReference.shape = ReferenceShape::Rows;
        first.column = 0;
        last.column = kMaxColumns - 1;
        first.columnAbsolute = last.columnAbsolute = false;
    } else if (aReference.shape == ReferenceShape::Columns || allRows) {
        aReference.shape = ReferenceShape::Columns;
        first.row = 0;
        last.row = kMaxRows - 1;
        first.rowAbsolute = last.rowAbsolute = false;
    }
}

void AppendReference(std::string& aText, const Reference& aReference)
{
    if (aReference.sheetDeleted)
        aText += "#REF!";
    else
        AppendSheetPrefix(aText, aReference);
    // The error stands in for the cells alone and follows the sheet prefix, as in Sheet2!#REF!.
    if (aReference.deleted) {
        aText += "#REF!";
        return;
    }
    switch (aReference.shape) {
    case ReferenceShape::Cell: AppendCorner(aText, aReference.first); break;
    case ReferenceShape::Area:
        AppendCorner(aText, aReference.first);
        aText += ':';
        AppendCorner(aText, aReference.last);
        break;
    case ReferenceShape::Columns:
        aText += aReference.first.columnAbsolute ? "$" : "";
        AppendColumnLetters(aText, aReference.first.column);
        aText += aReference.last.columnAbsolute ? ":$" : ":";
        AppendColumnLetters(aText, aReference.last.column);
        break;
    case ReferenceShape::Rows:
        aText += aReference.first.rowAbsolute ? "$" : "";
        AppendRowNumber(aText, aReference.first.row);
        aText += aReference.last.rowAbsolute ? ":$" : ":";
        AppendRowNumber(aText, aReference.last.row);
        break;
    }
}

} // namespace wbs::formula
