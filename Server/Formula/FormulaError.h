#pragma once
// Why a formula is refused: a text that does not parse, or exceeds the application's limits. The
// message says what is wrong in the user's terms ("a closing parenthesis is missing"); the caller
// adds where the formula was going.

#include <stdexcept>

namespace wbs::formula {

class FormulaError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace wbs::formula
