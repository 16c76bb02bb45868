#pragma once
// The tokens of a formula text: numbers, texts, Booleans, errors, references (with their sheets
// resolved to positions), function names, operators and punctuation.

#include "Server/Xls/FormulaTokens.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace wbs::xls {

struct CellPart {
    std::uint32_t row = 0;
    std::uint32_t column = 0;
    bool rowRelative = true;
    bool columnRelative = true;
};

struct Reference {
    std::optional<std::pair<std::uint16_t, std::uint16_t>> sheets; // first and last sheet of a 3-D reference
    CellPart first;
    CellPart last;
    bool isArea = false;
};

enum class TokenKind { Number, String, Bool, Error, Ref, Function, Operator, Open, Close, Comma, End };

struct LexToken {
    TokenKind kind = TokenKind::End;
    std::string text;   // operator, function name (upper case) or string content
    double number = 0;
    std::uint8_t code = 0; // Boolean or error code
    Reference ref;
};

// The tokens of aText (after its "="), ending with one of kind End. Raises FormulaError.
std::vector<LexToken> LexFormula(std::string_view aText, const EncodeContext& aContext);

} // namespace wbs::xls
