#pragma once
// References as formula text writes them: column letters, sheet names in quotes where a plain word
// would not do, and whole references ("Sheet2!$A$1", "'My Sheet:Other'!A:C", "3:5").

#include "Server/Formula/SyntaxTree.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace wbs::formula {

// A character of a name or an unquoted sheet name: letters, digits, '_', '.', and everything
// beyond ASCII (UTF-8 sequences of letters in other scripts).
constexpr bool IsNameCharacter(char aCharacter)
{
    const auto c = static_cast<unsigned char>(aCharacter);
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
           c >= 0x80;
}

// "A" for column 0, "IV" for column 255.
std::string ColumnLetters(std::uint32_t aColumn);
void AppendColumnLetters(std::string& aText, std::uint32_t aColumn);

// True when a sheet name must be quoted in a formula: it holds characters other than those of a
// name, begins with a digit or a full stop, or reads as a cell reference (A1, R1C1).
bool SheetNameNeedsQuotes(std::string_view aName);

// Sheet names compare as the application compares them: ignoring case (of ASCII letters).
bool SameSheetName(std::string_view aLeft, std::string_view aRight);

// Appends "Sheet2!", "'My Sheet'!" or "'First:Last'!" for the sheets of a reference (nothing for none).
void AppendSheetPrefix(std::string& aText, const Reference& aReference);

// A reference as the application keeps it: corners in order (B3:A1 is A1:B3, each row and column
// keeping its own $), an area over every row whole columns (A1:A65536 is A:A), one over every
// column whole rows (A1:IV1 is 1:1).
void NormaliseReference(Reference& aReference);

// Appends the whole reference, its sheets first.
void AppendReference(std::string& aText, const Reference& aReference);

} // namespace wbs::formula
