#include "Server/Workbook/CellReference.h"

#include <algorithm>
#include <cctype>
#include <cstdint>

namespace wbs {
namespace {

std::optional<CellAddress> ParseA1Cell(std::string_view aText)
{
    std::size_t at = 0;
    if (at < aText.size() && aText[at] == '$')
        ++at;
    std::uint32_t column = 0;
    std::size_t letters = 0;
    for (; at < aText.size() && std::isalpha(static_cast<unsigned char>(aText[at])) && letters < 3; ++at, ++letters)
        column = column * 26 + static_cast<std::uint32_t>(std::toupper(static_cast<unsigned char>(aText[at])) - 'A' + 1);
    if (letters == 0 || column > kMaxColumns)
        return std::nullopt;
    if (at < aText.size() && aText[at] == '$')
        ++at;
    std::uint32_t row = 0;
    std::size_t digits = 0;
    for (; at < aText.size() && std::isdigit(static_cast<unsigned char>(aText[at])) && digits < 6; ++at, ++digits)
        row = row * 10 + static_cast<std::uint32_t>(aText[at] - '0');
    if (digits == 0 || at != aText.size() || row == 0 || row > kMaxRows)
        return std::nullopt;
    return CellAddress{row - 1, column - 1};
}

} // namespace

std::optional<CellArea> ParseA1Area(std::string_view aReference)
{
    const auto colon = aReference.find(':');
    const auto first = ParseA1Cell(aReference.substr(0, colon));
    if (!first)
        return std::nullopt;
    if (colon == std::string_view::npos)
        return CellArea::Single(first->row, first->column);
    const auto last = ParseA1Cell(aReference.substr(colon + 1));
    if (!last)
        return std::nullopt;
    return CellArea{std::min(first->row, last->row), std::min(first->column, last->column),
                    std::max(first->row, last->row), std::max(first->column, last->column)};
}

} // namespace wbs
