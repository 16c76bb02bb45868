#pragma once
// liborcus gives colours as ARGB components; the workbook keeps 0x00BBGGRR.

#include <orcus/spreadsheet/types.hpp>

#include <cstdint>

namespace wbs::xlsx {

inline std::uint32_t ColourOf(orcus::spreadsheet::color_elem_t aRed, orcus::spreadsheet::color_elem_t aGreen,
                              orcus::spreadsheet::color_elem_t aBlue)
{
    return std::uint32_t{aRed} | std::uint32_t{aGreen} << 8 | std::uint32_t{aBlue} << 16;
}

} // namespace wbs::xlsx
