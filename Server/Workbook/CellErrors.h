#pragma once
// The literals that stand for the error values in cells, in displayed texts and in formulas.

#include "Server/Workbook/CellValue.h"

#include <array>
#include <string_view>

namespace wbs {

struct CellErrorLiteral {
    CellError error;
    std::string_view text;
};

inline constexpr std::array<CellErrorLiteral, 7> kCellErrorLiterals{{
    {CellError::Null, "#NULL!"},
    {CellError::Div0, "#DIV/0!"},
    {CellError::Value, "#VALUE!"},
    {CellError::Ref, "#REF!"},
    {CellError::Name, "#NAME?"},
    {CellError::Num, "#NUM!"},
    {CellError::NA, "#N/A"},
}};

// The literal of an error value; empty for a code that names none (a byte read from a file).
constexpr std::string_view CellErrorText(CellError anError) noexcept
{
    for (const CellErrorLiteral& literal : kCellErrorLiterals)
        if (literal.error == anError)
            return literal.text;
    return {};
}

} // namespace wbs
