#pragma once
// Texts are UTF-8 in the workbook and counted in UTF-16 units where a spreadsheet counts them
// (LEN, MID, FIND...). Case is mapped and ignored by the C library's UTF-8 tables, for every script
// they know, not only ASCII.

#include <cstdint>
#include <string>
#include <string_view>

namespace wbs::calc {

// The longest text a cell holds, in UTF-16 units.
constexpr std::size_t kMaxTextUnits = 32767;

std::u16string Utf16FromUtf8(std::string_view aText);
std::string Utf8FromUtf16(std::u16string_view aText);
std::size_t Utf16Length(std::string_view aText);

std::u16string UpperCase(std::u16string_view aText);
std::u16string LowerCase(std::u16string_view aText);
std::string UpperCase(std::string_view aText);
std::string LowerCase(std::string_view aText);
char16_t LowerCaseUnit(char16_t aUnit);

// Negative, zero or positive, ignoring case, as text comparisons do.
int CompareIgnoringCase(std::string_view aLeft, std::string_view aRight);
bool EqualIgnoringCase(std::string_view aLeft, std::string_view aRight);

} // namespace wbs::calc
