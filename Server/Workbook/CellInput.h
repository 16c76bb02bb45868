#pragma once
// What a cell holds after a text is typed into it: a text beginning with "=" is a formula, a
// numeric text a number, TRUE/FALSE a Boolean, an error literal an error value, "" nothing, and
// anything else the text itself (a leading apostrophe keeps a text that would read otherwise).

#include "Server/Workbook/CellValue.h"

#include <optional>
#include <string>
#include <string_view>

namespace wbs {

struct CellInput {
    CellValue value;     // the constant; ignored for a formula
    std::string formula; // "" for a constant, else the formula as typed, "=A1+10"
};

CellInput InterpretTypedText(std::string_view aText);

// The number a text reads as when typed ("12", " -1.5e3 ", "1,234", "50%"), if any.
std::optional<double> ParseTypedNumber(std::string_view aText);

// The error value an error literal stands for ("#DIV/0!", "#n/a"...), if any.
std::optional<CellError> ParseErrorLiteral(std::string_view aText);

} // namespace wbs
