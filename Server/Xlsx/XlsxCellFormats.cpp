/*
 * Translates a cell's layout between the workbook's integer constants and a package's codes, in
 * both directions. When writing, HasLayout tells whether a format carries any layout at all, and
 * WriteLayout puts it on a libxlsxwriter format, skipping settings that have no code. When
 * reading, the functions ending in Of turn liborcus's enums and lengths into the workbook's terms.
 * Border lines go both ways through one table, kLineCodes, so a line that is written and read
 * again keeps its style and weight once it has been brought to a pair the table holds. No state is
 * kept between calls.
 */
#include "Server/Xlsx/XlsxCellFormats.h"

#include "Server/Workbook/FormatCodes.h"

#include <xlsxwriter.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <utility>

namespace wbs::xlsx {
namespace {

using orcus::spreadsheet::border_direction_t;
using orcus::spreadsheet::border_style_t;
using orcus::spreadsheet::hor_alignment_t;
using orcus::spreadsheet::underline_t;
using orcus::spreadsheet::underline_type_t;
using orcus::spreadsheet::ver_alignment_t;

using namespace xl;

struct AlignmentCode {
    std::int32_t model;
    std::uint8_t written; // LXW_ALIGN_*
};

// kGeneral has no row here: the lookup then gives LXW_ALIGN_NONE and WriteLayout leaves the
// setting alone.
constexpr std::array<AlignmentCode, 7> kHorizontalCodes = {{
    {kLeft, LXW_ALIGN_LEFT},
    {kCenter, LXW_ALIGN_CENTER},
    {kRight, LXW_ALIGN_RIGHT},
    {kFill, LXW_ALIGN_FILL},
    {kJustify, LXW_ALIGN_JUSTIFY},
    {kCenterAcrossSelection, LXW_ALIGN_CENTER_ACROSS},
    {kDistributed, LXW_ALIGN_DISTRIBUTED},
}};

// Kept apart from the horizontal table because kCenter, kJustify and kDistributed stand in both
// but need different codes. kBottom has no row, so it is left unset like kGeneral.
constexpr std::array<AlignmentCode, 4> kVerticalCodes = {{
    {kTop, LXW_ALIGN_VERTICAL_TOP},
    {kCenter, LXW_ALIGN_VERTICAL_CENTER},
    {kJustify, LXW_ALIGN_VERTICAL_JUSTIFY},
    {kDistributed, LXW_ALIGN_VERTICAL_DISTRIBUTED},
}};

// Every line the package has a code for, as the workbook's style and weight.
struct LineCode {
    std::int32_t lineStyle;
    std::int32_t weight;
    std::uint8_t written; // LXW_BORDER_*
    border_style_t read;
};

// Searched by style and weight when writing and by the read value when reading, so a new row takes
// effect both ways. Each read value stands in one row. The kContinuous rows must stay: NearestLine
// falls back to them.
constexpr std::array<LineCode, 13> kLineCodes = {{
    {kContinuous, kHairline, LXW_BORDER_HAIR, border_style_t::hair},
    {kContinuous, kThin, LXW_BORDER_THIN, border_style_t::thin},
    {kContinuous, kMedium, LXW_BORDER_MEDIUM, border_style_t::medium},
    {kContinuous, kThick, LXW_BORDER_THICK, border_style_t::thick},
    {kDash, kThin, LXW_BORDER_DASHED, border_style_t::dashed},
    {kDash, kMedium, LXW_BORDER_MEDIUM_DASHED, border_style_t::medium_dashed},
    {kDot, kThin, LXW_BORDER_DOTTED, border_style_t::dotted},
    {kDouble, kThick, LXW_BORDER_DOUBLE, border_style_t::double_border},
    {kDashDot, kThin, LXW_BORDER_DASH_DOT, border_style_t::dash_dot},
    {kDashDot, kMedium, LXW_BORDER_MEDIUM_DASH_DOT, border_style_t::medium_dash_dot},
    {kDashDotDot, kThin, LXW_BORDER_DASH_DOT_DOT, border_style_t::dash_dot_dot},
    {kDashDotDot, kMedium, LXW_BORDER_MEDIUM_DASH_DOT_DOT, border_style_t::medium_dash_dot_dot},
    {kSlantDashDot, kMedium, LXW_BORDER_SLANT_DASH_DOT, border_style_t::slant_dash_dot},
}};

// Weights from the lightest; an unknown one counts as thin.
int WeightRank(std::int32_t aWeight)
{
    // Ranks put neighbouring weights one step apart, so NearestLine can compare distances without
    // depending on the constants' own values.
    switch (aWeight) {
    case kHairline: return 0;
    case kMedium: return 2;
    case kThick: return 3;
    default: return 1;
    }
}

// Zero, as LXW_ALIGN_NONE, means the value has no code; WriteLayout relies on that in its
// conditions.
template <std::size_t N>
std::uint8_t WrittenAlignment(const std::array<AlignmentCode, N>& aCodes, std::int32_t aValue)
{
    for (const AlignmentCode& code : aCodes)
        if (code.model == aValue)
            return code.written;
    return LXW_ALIGN_NONE;
}

// The code of the line's style in the nearest weight it has; an unknown style is continuous.
const LineCode& NearestLine(const BorderLine& aLine)
{
    const bool known =
        std::ranges::any_of(kLineCodes, [&](const LineCode& aCode) { return aCode.lineStyle == aLine.lineStyle; });
    const std::int32_t style = known ? aLine.lineStyle : kContinuous;
    const LineCode* nearest = nullptr;
    for (const LineCode& code : kLineCodes) {
        if (code.lineStyle != style)
            continue;
        // For a dashed line asked for as kThick (rank 3), the thin row is 2 away and the medium
        // row 1, so it is written medium dashed. Asked for as kHairline (rank 0), it is written
        // thin dashed.
        const int distance = std::abs(WeightRank(code.weight) - WeightRank(aLine.weight));
        if (!nearest || distance < std::abs(WeightRank(nearest->weight) - WeightRank(aLine.weight)))
            nearest = &code;
    }
    // Not null: the style was either found in the table or replaced by kContinuous, which has
    // rows.
    return *nearest;
}

// The outer bytes change places and the green one stays: 0x00336699 becomes 0x996633.
lxw_color_t ToLxwColour(std::uint32_t aColour)
{
    // 0x00BBGGRR to 0xRRGGBB
    return ((aColour & 0xFF) << 16) | (aColour & 0xFF00) | ((aColour >> 16) & 0xFF);
}

// HasLayout and WriteLayout both ask here, so they agree on which underlines count. An unknown
// value counts as none.
std::uint8_t UnderlineCode(std::int32_t anUnderline)
{
    switch (anUnderline) {
    case kUnderlineSingle: return LXW_UNDERLINE_SINGLE;
    case kUnderlineDouble: return LXW_UNDERLINE_DOUBLE;
    case kUnderlineSingleAccounting: return LXW_UNDERLINE_SINGLE_ACCOUNTING;
    case kUnderlineDoubleAccounting: return LXW_UNDERLINE_DOUBLE_ACCOUNTING;
    default: return LXW_UNDERLINE_NONE;
    }
}

} // namespace

bool HasLayout(const CellFormat& aFormat, const Font& aFont)
{
    // A default-constructed format is the standard, so a change of CellFormat's default alignments
    // changes the answer here too. A border counts by its style alone; a colour or weight without
    // a style does not.
    const CellFormat standard;
    return aFormat.horizontalAlignment != standard.horizontalAlignment ||
           aFormat.verticalAlignment != standard.verticalAlignment || aFormat.wrapText ||
           std::ranges::any_of(aFormat.borders, [](const BorderLine& aLine) { return aLine.lineStyle != kLineNone; }) ||
           UnderlineCode(aFont.underline) != LXW_UNDERLINE_NONE;
}

// Only sets, never resets: where aFormat has no alignment code, wrapping, line or underline,
// aTarget keeps what it had.
void WriteLayout(lxw_format* aTarget, const CellFormat& aFormat, const Font& aFont)
{
    if (const std::uint8_t horizontal = WrittenAlignment(kHorizontalCodes, aFormat.horizontalAlignment))
        format_set_align(aTarget, horizontal);
    // The same setter serves both directions; libxlsxwriter tells vertical codes from horizontal
    // ones by their value, so the second call does not undo the first.
    if (const std::uint8_t vertical = WrittenAlignment(kVerticalCodes, aFormat.verticalAlignment))
        format_set_align(aTarget, vertical);
    if (aFormat.wrapText)
        format_set_text_wrap(aTarget);
    using SetStyle = void (*)(lxw_format*, std::uint8_t);
    using SetColour = void (*)(lxw_format*, lxw_color_t);
    // In BorderEdge's order: left, top, bottom, right.
    constexpr std::array<std::pair<SetStyle, SetColour>, kBorderEdges> kEdges = {{
        {format_set_left, format_set_left_color},
        {format_set_top, format_set_top_color},
        {format_set_bottom, format_set_bottom_color},
        {format_set_right, format_set_right_color},
    }};
    // The index serves both arrays, so kEdges and aFormat.borders must stay in the same order, or
    // lines end up on the wrong sides.
    for (std::size_t edge = 0; edge < kBorderEdges; ++edge) {
        const BorderLine& line = aFormat.borders[edge];
        if (line.lineStyle == kLineNone)
            continue;
        kEdges[edge].first(aTarget, NearestLine(line).written);
        if (line.color != 0) // black is the automatic colour, written as such
            kEdges[edge].second(aTarget, ToLxwColour(line.color));
    }
    if (const std::uint8_t underline = UnderlineCode(aFont.underline))
        format_set_underline(aTarget, underline);
}

// An alignment not named here, including an unknown one, reads as kGeneral. kCenterAcrossSelection
// is written but is not among the results.
std::int32_t HorizontalAlignmentOf(hor_alignment_t anAlignment)
{
    switch (anAlignment) {
    case hor_alignment_t::left: return kLeft;
    case hor_alignment_t::center: return kCenter;
    case hor_alignment_t::right: return kRight;
    case hor_alignment_t::justified: return kJustify;
    case hor_alignment_t::distributed: return kDistributed;
    case hor_alignment_t::filled: return kFill;
    default: return kGeneral;
    }
}

// Bottom and unknown alignments share the default, kBottom, the value for which WriteLayout sets
// nothing.
std::int32_t VerticalAlignmentOf(ver_alignment_t anAlignment)
{
    switch (anAlignment) {
    case ver_alignment_t::top: return kTop;
    case ver_alignment_t::middle: return kCenter;
    case ver_alignment_t::justified: return kJustify;
    case ver_alignment_t::distributed: return kDistributed;
    default: return kBottom;
    }
}

// An unknown direction gives no edge either, so the caller has to test the result before using it
// as an index.
std::optional<BorderEdge> EdgeOf(border_direction_t aDirection)
{
    switch (aDirection) {
    case border_direction_t::left: return BorderEdge::Left;
    case border_direction_t::top: return BorderEdge::Top;
    case border_direction_t::bottom: return BorderEdge::Bottom;
    case border_direction_t::right: return BorderEdge::Right;
    default: return std::nullopt;
    }
}

// The table is asked first, and a style found there ignores aWidthPoints. The width matters only
// for styles that neither the table nor the switch settles.
BorderLine BorderLineOf(border_style_t aStyle, std::optional<double> aWidthPoints)
{
    BorderLine line;
    for (const LineCode& code : kLineCodes)
        if (code.read == aStyle) {
            line.lineStyle = code.lineStyle;
            line.weight = code.weight;
            return line;
        }
    // These styles have no row of their own. Thin double and fine dashed lines read as the plain
    // double and thin dashed ones, and are saved again as those.
    switch (aStyle) {
    case border_style_t::none: return line;
    case border_style_t::double_thin:
        line.lineStyle = kDouble;
        line.weight = kThick;
        return line;
    case border_style_t::fine_dashed:
        line.lineStyle = kDash;
        line.weight = kThin;
        return line;
    default: break; // solid, and a style liborcus does not know
    }
    // The comparisons are strict, so a width on a boundary takes the heavier weight: 1.0 point is
    // thin, 1.25 is medium already. With no width the line is thin.
    line.lineStyle = kContinuous;
    // The widths LibreOffice gives its hairline, thin, medium and thick lines: 0.1, 0.75, 1.75
    // and 2.5 points; the boundaries lie between them.
    if (!aWidthPoints)
        line.weight = kThin;
    else if (*aWidthPoints < 0.4)
        line.weight = kHairline;
    else if (*aWidthPoints < 1.25)
        line.weight = kThin;
    else if (*aWidthPoints < 2.2)
        line.weight = kMedium;
    else
        line.weight = kThick;
    return line;
}

// There are 72 points to an inch, which is 2.54 centimetres, and 20 twips to a point: 15 twips and
// one pixel both give 0.75, a thin line for BorderLineOf.
std::optional<double> PointsOf(double aLength, orcus::length_unit_t aUnit)
{
    switch (aUnit) {
    case orcus::length_unit_t::point: return aLength;
    case orcus::length_unit_t::inch: return aLength * 72.0;
    case orcus::length_unit_t::centimeter: return aLength * 72.0 / 2.54;
    case orcus::length_unit_t::millimeter: return aLength * 72.0 / 25.4;
    case orcus::length_unit_t::twip: return aLength / 20.0;
    case orcus::length_unit_t::pixel: return aLength * 0.75; // at 96 pixels an inch
    default: return std::nullopt;
    }
}

// aType decides only for kinds not listed here. A single line of double type therefore reads as
// double, while the accounting kinds ignore aType.
std::int32_t UnderlineOf(underline_t aKind, underline_type_t aType)
{
    switch (aKind) {
    case underline_t::none: return kUnderlineNone;
    case underline_t::single_accounting: return kUnderlineSingleAccounting;
    case underline_t::double_accounting: return kUnderlineDoubleAccounting;
    case underline_t::double_line: return kUnderlineDouble;
    default: return aType == underline_type_t::double_type ? kUnderlineDouble : kUnderlineSingle;
    }
}

} // namespace wbs::xlsx
