/*
 * Translates alignment, border and underline settings between the model's constants and the file's
 * small codes. The tables are ordered by file code, so reading indexes them directly and writing
 * searches them for the position of a value. Both directions have a fallback, so an unknown code
 * or value still gives a usable setting and raises no error.
 */
#include "Server/Xls/CellStyleCodes.h"

#include "Server/Workbook/FormatCodes.h"

#include <array>
#include <utility>

namespace wbs::xls {
namespace {

using namespace xl;

// XlHAlign and XlVAlign in the order of the file's codes.
constexpr std::array<std::int32_t, 8> kHorizontal = {
    kGeneral, kLeft, kCenter, kRight, kFill, kJustify, kCenterAcrossSelection, kDistributed};
constexpr std::array<std::int32_t, 5> kVertical = {kTop, kCenter, kBottom, kJustify, kDistributed};

// The file's border style codes 0 to 13 as line style and weight.
constexpr std::array<std::pair<std::int32_t, std::int32_t>, 14> kBorderStyles = {{
    {kLineNone, kThin},
    {kContinuous, kThin},
    {kContinuous, kMedium},
    {kDash, kThin},
    {kDot, kThin},
    {kContinuous, kThick},
    {kDouble, kThick},
    {kContinuous, kHairline},
    {kDash, kMedium},
    {kDashDot, kThin},
    {kDashDot, kMedium},
    {kDashDotDot, kThin},
    {kDashDotDot, kMedium},
    {kSlantDashDot, kMedium},
}};

// The position in the table is the file's code, so reordering a table changes what is written and
// read.
template <std::size_t N>
std::uint8_t IndexIn(const std::array<std::int32_t, N>& aCodes, std::int32_t aValue, std::uint8_t aDefault)
{
    for (std::size_t index = 0; index < N; ++index)
        if (aCodes[index] == aValue)
            return static_cast<std::uint8_t>(index);
    return aDefault;
}

} // namespace

std::uint8_t AlignmentByte(const CellFormat& aFormat)
{
    // The defaults are general (0) and bottom (2). Centred both ways with wrapping gives 2 | 0x08
    // | 1 << 4 = 0x1A.
    return static_cast<std::uint8_t>(IndexIn(kHorizontal, aFormat.horizontalAlignment, 0) |
                                     (aFormat.wrapText ? 0x08 : 0) |
                                     (IndexIn(kVertical, aFormat.verticalAlignment, 2) << 4));
}

void ReadAlignment(std::uint8_t aByte, CellFormat& aFormat)
{
    aFormat.horizontalAlignment = kHorizontal[aByte & 0x07];
    aFormat.wrapText = (aByte & 0x08) != 0;
    // Three bits reach 7 but the table ends at 4, so codes 5 to 7 become bottom; the eight
    // horizontal codes fill their table and need no such check.
    const std::uint8_t vertical = (aByte >> 4) & 0x07;
    aFormat.verticalAlignment = vertical < kVertical.size() ? kVertical[vertical] : kVertical[2];
}

std::uint8_t BorderStyleCode(const BorderLine& aLine)
{
    // Without a line the weight does not matter, so this is settled before the pairs are compared.
    if (aLine.lineStyle == kLineNone)
        return 0;
    for (std::size_t code = 1; code < kBorderStyles.size(); ++code)
        if (kBorderStyles[code].first == aLine.lineStyle && kBorderStyles[code].second == aLine.weight)
            return static_cast<std::uint8_t>(code);
    // A weight the file has no code for with this line: the line's usual one.
    for (std::size_t code = 1; code < kBorderStyles.size(); ++code)
        if (kBorderStyles[code].first == aLine.lineStyle)
            return static_cast<std::uint8_t>(code);
    // A line style found nowhere in the table becomes code 1, a thin continuous line, the same
    // fallback ReadBorderStyle takes for codes above 13.
    return 1;
}

void ReadBorderStyle(std::uint8_t aCode, BorderLine& aLine)
{
    const auto& [style, weight] = kBorderStyles[aCode < kBorderStyles.size() ? aCode : 1];
    aLine.lineStyle = style;
    aLine.weight = weight;
}

// The accounting forms are the plain codes plus 0x20; a value outside these four is written as no
// underline.
std::uint8_t UnderlineCode(std::int32_t anUnderline)
{
    switch (anUnderline) {
    case kUnderlineSingle: return 0x01;
    case kUnderlineDouble: return 0x02;
    case kUnderlineSingleAccounting: return 0x21;
    case kUnderlineDoubleAccounting: return 0x22;
    default: return 0x00;
    }
}

std::int32_t UnderlineFrom(std::uint8_t aCode)
{
    switch (aCode) {
    case 0x01: return kUnderlineSingle;
    case 0x02: return kUnderlineDouble;
    case 0x21: return kUnderlineSingleAccounting;
    case 0x22: return kUnderlineDoubleAccounting;
    default: return kUnderlineNone;
    }
}

} // namespace wbs::xls
