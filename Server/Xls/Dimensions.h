#pragma once
// Column widths and row heights as the file stores them.
//
// The model keeps column widths in characters of the default font's digit (7 pixels at 96 DPI)
// and the server rounds them to whole pixels, so a width is pixels / 7. The file stores what
// Excel stores: 1/256 of a character including the 5 pixels of cell padding,
// floor((pixels + 5) / 7 * 256). Reading inverts that to the nearest whole pixel, so every
// pixels / 7 width (200.0, 59/7 for Excel's 8.43) reads back as the same double. A width given
// between pixels is stored at the nearest pixel.
// Row heights are stored in twips (1/20 point); 0.75-point steps (whole pixels) read back exactly.
// Reading keeps within the limits the writer takes (FormatLimits.h): the largest widths and
// heights the fields can hold are clamped to 255 characters and 409.5 points, as Excel does.

#include "Server/Xls/FormatLimits.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace wbs::xls {

constexpr double kDigitPixels = 7.0;
constexpr long kPaddingPixels = 5;

inline std::uint16_t ColumnWidthToFile(double aCharacters)
{
    const long pixels = std::lround(aCharacters * kDigitPixels);
    return static_cast<std::uint16_t>((pixels + kPaddingPixels) * 256 / static_cast<long>(kDigitPixels));
}

inline double ColumnWidthFromFile(std::uint16_t aUnits)
{
    const long pixels = std::lround(aUnits * kDigitPixels / 256.0) - kPaddingPixels;
    return pixels > 0 ? std::min(static_cast<double>(pixels) / kDigitPixels, kMaxColumnWidth) : 0.0;
}

inline std::uint16_t RowHeightToFile(double aPoints) { return static_cast<std::uint16_t>(std::lround(aPoints * 20.0)); }

inline double RowHeightFromFile(std::uint16_t aTwips) { return std::min(aTwips / 20.0, kMaxRowHeight); }

} // namespace wbs::xls
