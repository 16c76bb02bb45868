/*
 * Turns pending style pieces into finished workbook fonts and formats. Setters change a pending
 * piece, and its commit stores it, resets it and returns its position. A cell format picks up
 * fonts, fills and borders by those positions, so they must be committed before it. commit_cell_xf
 * joins the pieces, lets the hand-read alignment override the filter's, and shares equal results
 * through Intern; FormatOfXf then maps a position in the file to a workbook format.
 */
#include "Server/Xlsx/StyleImport.h"

#include "Server/Workbook/BuiltInNumberFormats.h"
#include "Server/Workbook/FormatCodes.h"
#include "Server/Xlsx/OrcusColour.h"
#include "Server/Xlsx/XlsxCellFormats.h"

#include <algorithm>

namespace wbs::xlsx {

using orcus::spreadsheet::border_direction_t;
using orcus::spreadsheet::border_style_t;
using orcus::spreadsheet::color_elem_t;
using orcus::spreadsheet::fill_pattern_t;
using orcus::spreadsheet::underline_t;
using orcus::spreadsheet::underline_type_t;

StyleImport::StyleImport(WorkbookData& aWorkbook, StyleExtras anExtras)
    : mWorkbook(aWorkbook), mExtras(std::move(anExtras))
{}

void StyleImport::set_font_color(color_elem_t, color_elem_t aRed, color_elem_t aGreen, color_elem_t aBlue)
{
    // The first component, alpha, is dropped here and in the fill and border setters.
    mFont.color = ColourOf(aRed, aGreen, aBlue);
}

std::size_t StyleImport::commit_font()
{
    // An .ods underline may give only its type, single or double; an .xlsx one only its element.
    const bool single = mFonts.size() < mExtras.singleUnderlines.size() && mExtras.singleUnderlines[mFonts.size()];
    // Before the push, mFonts.size() is the position of the font being committed, which is how the
    // hand-read list is indexed. An underline kind the filter did report is left as it is.
    if (mUnderline == underline_t::none && (mUnderlineType != underline_type_t::none || single))
        mUnderline = underline_t::single_line;
    mFont.underline = UnderlineOf(mUnderline, mUnderlineType);
    mFonts.push_back(mFont);
    // Without these resets the next font would inherit whatever it does not set itself.
    mFont = Font{};
    mUnderline = underline_t::none;
    mUnderlineType = underline_type_t::none;
    return mFonts.size() - 1;
}

void StyleImport::set_fill_pattern_type(fill_pattern_t aPattern)
{
    mFill.solid = aPattern == fill_pattern_t::solid;
    mFill.patterned = aPattern != fill_pattern_t::none;
}

void StyleImport::set_fill_fg_color(color_elem_t, color_elem_t aRed, color_elem_t aGreen, color_elem_t aBlue)
{
    mFill.foreground = ColourOf(aRed, aGreen, aBlue);
    mFill.hasForeground = true;
}

void StyleImport::set_fill_bg_color(color_elem_t, color_elem_t aRed, color_elem_t aGreen, color_elem_t aBlue)
{
    mFill.background = ColourOf(aRed, aGreen, aBlue);
}

std::size_t StyleImport::commit_fill()
{
    mFills.push_back(mFill);
    mFill = Fill{};
    return mFills.size() - 1;
}

void StyleImport::set_border_style(border_direction_t aDirection, border_style_t aStyle)
{
    // A direction that EdgeOf maps to no kept edge is ignored.
    if (const auto edge = EdgeOf(aDirection))
        mEdges[static_cast<std::size_t>(*edge)].style = aStyle;
}

void StyleImport::set_border_color(border_direction_t aDirection, color_elem_t, color_elem_t aRed, color_elem_t aGreen,
                                   color_elem_t aBlue)
{
    if (const auto edge = EdgeOf(aDirection))
        mEdges[static_cast<std::size_t>(*edge)].color = ColourOf(aRed, aGreen, aBlue);
}

void StyleImport::set_border_width(border_direction_t aDirection, double aWidth, orcus::length_unit_t aUnit)
{
    if (const auto edge = EdgeOf(aDirection))
        mEdges[static_cast<std::size_t>(*edge)].widthPoints = PointsOf(aWidth, aUnit);
}

std::size_t StyleImport::commit_border()
{
    Border border;
    for (std::size_t edge = 0; edge < kBorderEdges; ++edge) {
        // Style and width may arrive in either order, so the line is worked out only now, when
        // both are known.
        border[edge] = BorderLineOf(mEdges[edge].style, mEdges[edge].widthPoints);
        // A line's colour; an edge without a line keeps the default one, as the .xls reader does.
        if (border[edge].lineStyle != BorderLine{}.lineStyle)
            border[edge].color = mEdges[edge].color;
    }
    mBorders.push_back(border);
    mEdges = {};
    return mBorders.size() - 1;
}

std::size_t StyleImport::commit_number_format()
{
    // SIZE_MAX means that no id was set. A later code with the same id replaces the earlier one.
    if (mNumberFormatId != SIZE_MAX)
        mCodesById[mNumberFormatId] = mNumberFormatCode;
    mCodesByCommit.push_back(mNumberFormatCode);
    mNumberFormatId = SIZE_MAX;
    mNumberFormatCode.clear();
    return mCodesByCommit.size() - 1;
}

std::string StyleImport::NumberFormatCode(std::size_t aNumberFormat) const
{
    // A code the file gives for an id comes before the built-in one of the same number; an empty
    // code reads as General.
    if (const auto byId = mCodesById.find(aNumberFormat); byId != mCodesById.end())
        return byId->second.empty() ? std::string("General") : byId->second;
    // The check keeps the cast from wrapping: 4294967298 would otherwise be looked up as 2.
    if (aNumberFormat <= UINT32_MAX)
        if (const auto builtIn = BuiltInNumberFormat(static_cast<std::uint32_t>(aNumberFormat)))
            return std::string(*builtIn);
    if (mCodesById.empty() && aNumberFormat < mCodesByCommit.size() && !mCodesByCommit[aNumberFormat].empty())
        return mCodesByCommit[aNumberFormat];
    return std::string("General");
}

// Returns the index of an equal format, adding the font and the format only when they are new. The
// search is linear, so its cost grows with the number of distinct formats.
std::uint32_t StyleImport::Intern(const CellFormat& aFormat, const Font& aFont)
{
    CellFormat format = aFormat;
    const auto font = std::ranges::find(mWorkbook.fonts, aFont);
    // For a font not found this is the old size, which is the index the push below gives it. It is
    // taken before the push, which may invalidate the iterator, and before the format search,
    // which compares font indices.
    format.font = static_cast<std::uint32_t>(font - mWorkbook.fonts.begin());
    if (font == mWorkbook.fonts.end())
        mWorkbook.fonts.push_back(aFont);
    const auto found = std::ranges::find(mWorkbook.formats, format);
    if (found != mWorkbook.formats.end())
        return static_cast<std::uint32_t>(found - mWorkbook.formats.begin());
    mWorkbook.formats.push_back(format);
    return static_cast<std::uint32_t>(mWorkbook.formats.size() - 1);
}

std::size_t StyleImport::commit_cell_xf()
{
    CellFormat format;
    // A font position never committed gives the default font; fills and borders out of range are
    // likewise skipped below.
    const Font font = mXf.font < mFonts.size() ? mFonts[mXf.font] : Font{};
    if (mXf.fill < mFills.size() && mFills[mXf.fill].patterned) {
        const Fill& fill = mFills[mXf.fill];
        format.hasInterior = true;
        // A solid fill shows its foreground colour; a pattern without one its background.
        format.interiorColor = fill.hasForeground || fill.solid ? fill.foreground : fill.background;
    }
    format.numberFormat = NumberFormatCode(mXf.numberFormat);
    format.horizontalAlignment = HorizontalAlignmentOf(mXf.horizontal);
    format.verticalAlignment = VerticalAlignmentOf(mXf.vertical);
    if (mXf.border < mBorders.size())
        format.borders = mBorders[mXf.border];
    // mFormatOfXf.size() is the position of this cell format until the push below, so it picks the
    // matching hand-read entry. Beyond the end of that list, as when the extras are empty, the
    // filter's alignment stands.
    if (mFormatOfXf.size() < mExtras.cellFormats.size()) {
        const XfAlignment& alignment = mExtras.cellFormats[mFormatOfXf.size()];
        format.wrapText = alignment.wrapText;
        if (alignment.fill)
            format.horizontalAlignment = xl::kFill;
        if (alignment.centerAcrossSelection)
            format.horizontalAlignment = xl::kCenterAcrossSelection;
    }
    // The file's first cell format is its default: it becomes the workbook's format 0.
    if (mFormatOfXf.empty()) {
        // Assigning replaces whatever fonts and formats the workbook held. That must happen before
        // Intern hands out any index, and it does, since Intern runs only from the second cell
        // format on.
        mWorkbook.fonts.assign(1, font);
        format.font = 0;
        mWorkbook.formats.assign(1, format);
        mFormatOfXf.push_back(0);
    } else {
        mFormatOfXf.push_back(Intern(format, font));
    }
    mXf = {};
    return mFormatOfXf.size() - 1;
}

// Style formats and differential formats (of conditional formats) are not kept.
std::size_t StyleImport::commit_cell_style_xf()
{
    // Drops the pending values, which would otherwise leak into the next cell format. mFormatOfXf
    // is left alone so that its positions keep matching those of the hand-read cell formats.
    mXf = {};
    return mStyleXfs++;
}

std::size_t StyleImport::commit_dxf()
{
    mXf = {};
    return mDxfs++;
}

std::uint32_t StyleImport::FormatOfXf(std::size_t anXf) const
{
    // Format 0 is the file's first cell format once one is committed.
    return anXf < mFormatOfXf.size() ? mFormatOfXf[anXf] : 0;
}

} // namespace wbs::xlsx
