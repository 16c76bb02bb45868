#pragma once
// The application's default colour palette: ColorIndex 1 to 56 name these colours (0x00BBGGRR).

#include <array>
#include <cstdint>

namespace wbs {

inline constexpr std::size_t kPaletteColours = 56;
using PaletteColours = std::array<std::uint32_t, kPaletteColours>;

const PaletteColours& DefaultPaletteColours();

// The colour of ColorIndex anIndex (1 to 56).
std::uint32_t PaletteColour(int anIndex);
// The ColorIndex of the palette colour nearest aColour (by squared distance in RGB); the first of
// equal ones, so that black is 1 and white 2.
int NearestPaletteIndex(std::uint32_t aColour);

} // namespace wbs
