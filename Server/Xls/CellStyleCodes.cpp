#include "Server/Xls/CellStyleCodes.h"

#include <array>
#include <utility>

namespace wbs::xls {
namespace {

// XlHAlign and XlVAlign in the order of the file's codes.
constexpr std::array<std::int32_t, 8> kHorizontal = {1, -4131, -4108, -4152, 5, -4130, 7, -4117};
constexpr std::array<std::int32_t, 5> kVertical = {-4160, -4108, -4107, -4130, -4117};

constexpr std::int32_t kLineNone = -4142;
constexpr std::int32_t kContinuous = 1;
constexpr std::int32_t kDash = -4115;
constexpr std::int32_t kDot = -4118;
constexpr std::int32_t kDouble = -4119;
constexpr std::int32_t kDashDot = 4;
constexpr std::int32_t kDashDotDot = 5;
constexpr std::int32_t kSlantDashDot = 13;
constexpr std::int32_t kHairline = 1;
constexpr std::int32_t kThin = 2;
constexpr std::int32_t kMedium = -4138;
constexpr std::int32_t kThick = 4;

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
    return static_cast<std::uint8_t>(IndexIn(kHorizontal, aFormat.horizontalAlignment, 0) |
                                     (aFormat.wrapText ? 0x08 : 0) |
                                     (IndexIn(kVertical, aFormat.verticalAlignment, 2) << 4));
}

void ReadAlignment(std::uint8_t aByte, CellFormat& aFormat)
{
    aFormat.horizontalAlignment = kHorizontal[aByte & 0x07];
    aFormat.wrapText = (aByte & 0x08) != 0;
    const std::uint8_t vertical = (aByte >> 4) & 0x07;
    aFormat.verticalAlignment = vertical < kVertical.size() ? kVertical[vertical] : kVertical[2];
}

std::uint8_t BorderStyleCode(const BorderLine& aLine)
{
    if (aLine.lineStyle == kLineNone)
        return 0;
    for (std::size_t code = 1; code < kBorderStyles.size(); ++code)
        if (kBorderStyles[code].first == aLine.lineStyle && kBorderStyles[code].second == aLine.weight)
            return static_cast<std::uint8_t>(code);
    // A weight the file has no code for with this line: the line's usual one.
    for (std::size_t code = 1; code < kBorderStyles.size(); ++code)
        if (kBorderStyles[code].first == aLine.lineStyle)
            return static_cast<std::uint8_t>(code);
    return 1;
}

void ReadBorderStyle(std::uint8_t aCode, BorderLine& aLine)
{
    const auto& [style, weight] = kBorderStyles[aCode < kBorderStyles.size() ? aCode : 1];
    aLine.lineStyle = style;
    aLine.weight = weight;
}

std::uint8_t UnderlineCode(std::int32_t anUnderline)
{
    switch (anUnderline) {
    case 2: return 0x01;
    case -4119: return 0x02;
    case 4: return 0x21;
    case 5: return 0x22;
    default: return 0x00;
    }
}

std::int32_t UnderlineFrom(std::uint8_t aCode)
{
    switch (aCode) {
    case 0x01: return 2;
    case 0x02: return -4119;
    case 0x21: return 4;
    case 0x22: return 5;
    default: return -4142;
    }
}

} // namespace wbs::xls
