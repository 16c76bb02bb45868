/*
 * Converts both ways between one-based colour indexes and the colours of a fixed table. The table
 * is one constant array, built at compile time and shared by both lookups, which shift by one
 * between index and array position. The reverse lookup scans the whole table, so it returns an
 * index from 1 to 56 for any input.
 */
#include "Server/Workbook/ColorPalette.h"

#include <limits>

namespace wbs {
namespace {

// Red takes the low byte, so Rgb(255, 0, 0) is 0x0000FF. Each part must be at most 255 or it
// spills into the next.
constexpr std::uint32_t Rgb(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return r | (g << 8) | (b << 16); }

// The top byte is ignored. The largest sum is 3 * 255 * 255 = 195075, far from overflow.
std::uint32_t Distance(std::uint32_t aLeft, std::uint32_t aRight)
{
    std::uint32_t total = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int difference = static_cast<int>((aLeft >> shift) & 0xFF) - static_cast<int>((aRight >> shift) & 0xFF);
        total += static_cast<std::uint32_t>(difference * difference);
    }
    return total;
}

} // namespace

const PaletteColours& DefaultPaletteColours()
{
    static constexpr PaletteColours colours = {
        Rgb(0, 0, 0),       Rgb(255, 255, 255), Rgb(255, 0, 0),     Rgb(0, 255, 0),     Rgb(0, 0, 255),
        Rgb(255, 255, 0),   Rgb(255, 0, 255),   Rgb(0, 255, 255),   Rgb(128, 0, 0),     Rgb(0, 128, 0),
        Rgb(0, 0, 128),     Rgb(128, 128, 0),   Rgb(128, 0, 128),   Rgb(0, 128, 128),   Rgb(192, 192, 192),
        Rgb(128, 128, 128), Rgb(153, 153, 255), Rgb(153, 51, 102),  Rgb(255, 255, 204), Rgb(204, 255, 255),
        Rgb(102, 0, 102),   Rgb(255, 128, 128), Rgb(0, 102, 204),   Rgb(204, 204, 255), Rgb(0, 0, 128),
        Rgb(255, 0, 255),   Rgb(255, 255, 0),   Rgb(0, 255, 255),   Rgb(128, 0, 128),   Rgb(128, 0, 0),
        Rgb(0, 128, 128),   Rgb(0, 0, 255),     Rgb(0, 204, 255),   Rgb(204, 255, 255), Rgb(204, 255, 204),
        Rgb(255, 255, 153), Rgb(153, 204, 255), Rgb(255, 153, 204), Rgb(204, 153, 255), Rgb(255, 204, 153),
        Rgb(51, 102, 255),  Rgb(51, 204, 204),  Rgb(153, 204, 0),   Rgb(255, 204, 0),   Rgb(255, 153, 0),
        Rgb(255, 102, 0),   Rgb(102, 102, 153), Rgb(150, 150, 150), Rgb(0, 51, 102),    Rgb(51, 153, 102),
        Rgb(0, 51, 0),      Rgb(51, 51, 0),     Rgb(153, 51, 0),    Rgb(153, 51, 102),  Rgb(51, 51, 153),
        Rgb(51, 51, 51),
    };
    return colours;
}

// Index 0 wraps to a huge position, so at() throws std::out_of_range for it just as for 57.
std::uint32_t PaletteColour(int anIndex) { return DefaultPaletteColours().at(static_cast<std::size_t>(anIndex - 1)); }

int NearestPaletteIndex(std::uint32_t aColour)
{
    const PaletteColours& colours = DefaultPaletteColours();
    std::size_t best = 0;
    std::uint32_t bestDistance = std::numeric_limits<std::uint32_t>::max();
    // The strict comparison keeps the first of equal entries: Rgb(0, 0, 128) stands at 11 and 25,
    // and 11 is returned.
    for (std::size_t index = 0; index < colours.size(); ++index)
        if (const std::uint32_t distance = Distance(colours[index], aColour); distance < bestDistance) {
            best = index;
            bestDistance = distance;
        }
    return static_cast<int>(best) + 1;
}

} // namespace wbs
