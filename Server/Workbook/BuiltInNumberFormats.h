#pragma once
// The built-in number formats files name by number (14 is "m/d/yyyy") instead of by their code:
// the one table of them, for every file format and the object model.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace wbs {

// The code of a built-in format number as the application shows it in the en-US locale; none
// for a number no built-in format has.
std::optional<std::string_view> BuiltInNumberFormat(std::uint32_t aNumber);
// The built-in number of a code, if it is one ("0.00" is 2); "General" is 0. The spellings other
// programs use for the currency and accounting formats ("$#,##0_);($#,##0)" for 5) count too.
std::optional<std::uint32_t> BuiltInNumberFormatId(std::string_view aCode);

// Whether the code is General, in any case.
bool IsGeneralFormat(std::string_view aCode);

} // namespace wbs
