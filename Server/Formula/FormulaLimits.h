#pragma once
// The application's limits on a formula; a text beyond any of them is refused when it is entered.

#include <cstddef>

namespace wbs::formula {

inline constexpr std::size_t kMaxFormulaLength = 8192; // characters (UTF-16 units), "=" included
inline constexpr std::size_t kMaxNesting = 64;         // function calls and parentheses inside one another
inline constexpr std::size_t kMaxArguments = 255;      // of one function call
inline constexpr std::size_t kMaxTextLength = 255;     // characters of a text in quotes
inline constexpr std::size_t kMaxNameLength = 255;     // characters of a name or a function's name

} // namespace wbs::formula
