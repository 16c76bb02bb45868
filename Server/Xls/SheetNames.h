#pragma once
// What a sheet name may be, for the writer (which refuses a name it cannot store) and the reader
// (which repairs the names of a file so that the writer will take them; see FormatLimits.h).

#include <string>
#include <string_view>
#include <vector>

namespace wbs::xls {

// The writer's reason for refusing aName, empty when the name may be stored: 1 to 31 characters
// of valid UTF-8, none of : \ / ? * [ ], and no apostrophe at either end.
std::string SheetNameRefusal(std::string_view aName);

// Whether two names are the same sheet's: equal but for the case of the letters A to Z.
bool SameSheetName(std::string_view aLeft, std::string_view aRight);

// The names of a file's sheets repaired as Excel repairs them: an empty name becomes the first
// free "SheetN", a name over 31 characters is cut, and a name already taken (ignoring case) gets
// the first free " (2)", " (3)" ... cut to fit. Raises FileError with the writer's message for a
// name holding a character no sheet name may hold.
std::vector<std::string> RepairedSheetNames(const std::vector<std::string>& aNames);

} // namespace wbs::xls
