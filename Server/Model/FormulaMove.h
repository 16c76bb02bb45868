#pragma once
// A formula copied to another cell, as the application copies it: relative references keep their
// distance from the formula's cell, absolute ones stay; one pushed off the sheet becomes #REF!.

#include <cstdint>
#include <string>
#include <string_view>

namespace wbs {

// aFormula ("=A1+10") moved by the rows and columns given. A text the formula reader does not
// take comes back as it was.
std::string MovedFormula(std::string_view aFormula, std::int64_t aRows, std::int64_t aColumns);

} // namespace wbs
