/*
 * Rounds column widths and row heights to whole pixels and converts them between characters,
 * points and pixels. Widths all pass through ColumnPixels, so the snapped width and the width in
 * points agree.
 */
#include "Server/Workbook/Dimensions.h"

#include <algorithm>
#include <cmath>

namespace wbs {
namespace {

constexpr double kDigitPixels = 7;
constexpr double kPaddingPixels = 5;
constexpr double kPointsPerPixel = 0.75;

// Below one character the padding shrinks with the column, as it does on screen.
double ColumnPixels(double aCharacters)
{
    if (aCharacters < 1)
        return std::round(aCharacters * (kDigitPixels + kPaddingPixels));
    return std::round(aCharacters * kDigitPixels) + kPaddingPixels;
}

} // namespace

bool IsValidColumnWidth(double aCharacters)
{
    return aCharacters >= 0 && aCharacters <= kMaxColumnWidth; // false for NaN too
}

bool IsValidRowHeight(double aPoints) { return aPoints >= 0 && aPoints <= kMaxRowHeight; }

double SnapColumnWidth(double aCharacters)
{
    // 8.43 characters make 59 + 5 = 64 pixels, and 59 / 7 gives 8.43 back. Below 12 pixels, the
    // width of one character, the proportional rule is inverted instead: 0.5 is 6 pixels and
    // returns 0.5.
    const double pixels = ColumnPixels(aCharacters);
    const double characters = pixels < kDigitPixels + kPaddingPixels ? pixels / (kDigitPixels + kPaddingPixels)
                                                                     : (pixels - kPaddingPixels) / kDigitPixels;
    return std::round(characters * 100) / 100;
}

double ColumnWidthPoints(double aCharacters) { return ColumnPixels(aCharacters) * kPointsPerPixel; }

double ColumnCharactersOfPoints(double aPoints)
{
    const double pixels = std::round(aPoints / kPointsPerPixel);
    const double characters = pixels < kDigitPixels + kPaddingPixels ? pixels / (kDigitPixels + kPaddingPixels)
                                                                     : (pixels - kPaddingPixels) / kDigitPixels;
    // Clamping comes before snapping, so a negative width gives 0 and an excessive one 255.
    return SnapColumnWidth(std::clamp(characters, 0.0, kMaxColumnWidth));
}

double SnapRowHeight(double aPoints) { return std::round(aPoints / kPointsPerPixel) * kPointsPerPixel; }

} // namespace wbs
