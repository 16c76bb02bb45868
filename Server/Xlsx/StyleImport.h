/*
 * Receives the filter's calls and holds three kinds of state: the piece being set, the pieces
 * already committed, and the map from cell formats to workbook formats. Setters with an empty body
 * take a property and drop it. The numbers the commits return are positions that later set_xf
 * calls refer to, except that a number format may go by its own id. The workbook's fonts and
 * formats are written only when a cell format is committed.
 */
#pragma once
// The styles of a package read through liborcus's import interface: fonts, fills, borders and
// number formats collected as they come, each cell format (xf) made a workbook format, with its
// alignment, when committed. What the filter leaves out of an .xlsx cell format's alignment comes
// from the styles part read by hand (StyleExtras). Protection, diagonal borders and named cell
// styles are read and not kept.

#include "Server/Workbook/WorkbookData.h"
#include "Server/Xlsx/StyleExtras.h"

#include <orcus/spreadsheet/import_interface.hpp>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace wbs::xlsx {

class StyleImport final : public orcus::spreadsheet::iface::import_styles {
public:
    // Keeps a reference to aWorkbook, which must outlive this object. With no extras, alignment
    // and underlines come from the filter alone.
    explicit StyleImport(WorkbookData& aWorkbook, StyleExtras anExtras = {});

    // The workbook format of a committed cell format; the default for one never committed.
    std::uint32_t FormatOfXf(std::size_t anXf) const;

    void set_font_count(std::size_t) override {}
    void set_font_bold(bool aBold) override { mFont.bold = aBold; }
    void set_font_italic(bool anItalic) override { mFont.italic = anItalic; }
    void set_font_name(std::string_view aName) override { mFont.name = std::string(aName); }
    void set_font_size(double aPoints) override { mFont.sizePoints = aPoints; }
    // Kind and type are kept apart from mFont and joined in commit_font, so the order of these two
    // calls does not matter.
    void set_font_underline(orcus::spreadsheet::underline_t aKind) override { mUnderline = aKind; }
    void set_font_underline_width(orcus::spreadsheet::underline_width_t) override {}
    void set_font_underline_mode(orcus::spreadsheet::underline_mode_t) override {}
    void set_font_underline_type(orcus::spreadsheet::underline_type_t aType) override { mUnderlineType = aType; }
    void set_font_underline_color(orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t,
                                  orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t) override
    {}
    void set_font_color(orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t aRed,
                        orcus::spreadsheet::color_elem_t aGreen, orcus::spreadsheet::color_elem_t aBlue) override;
    void set_strikethrough_style(orcus::spreadsheet::strikethrough_style_t) override {}
    void set_strikethrough_type(orcus::spreadsheet::strikethrough_type_t) override {}
    void set_strikethrough_width(orcus::spreadsheet::strikethrough_width_t) override {}
    void set_strikethrough_text(orcus::spreadsheet::strikethrough_text_t) override {}
    std::size_t commit_font() override;

    void set_fill_count(std::size_t) override {}
    void set_fill_pattern_type(orcus::spreadsheet::fill_pattern_t aPattern) override;
    void set_fill_fg_color(orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t aRed,
                           orcus::spreadsheet::color_elem_t aGreen, orcus::spreadsheet::color_elem_t aBlue) override;
    void set_fill_bg_color(orcus::spreadsheet::color_elem_t, orcus::spreadsheet::color_elem_t aRed,
                           orcus::spreadsheet::color_elem_t aGreen, orcus::spreadsheet::color_elem_t aBlue) override;
    std::size_t commit_fill() override;

    void set_border_count(std::size_t) override {}
    void set_border_style(orcus::spreadsheet::border_direction_t aDirection,
                          orcus::spreadsheet::border_style_t aStyle) override;
    void set_border_color(orcus::spreadsheet::border_direction_t aDirection, orcus::spreadsheet::color_elem_t,
                          orcus::spreadsheet::color_elem_t aRed, orcus::spreadsheet::color_elem_t aGreen,
                          orcus::spreadsheet::color_elem_t aBlue) override;
    void set_border_width(orcus::spreadsheet::border_direction_t aDirection, double aWidth,
                          orcus::length_unit_t aUnit) override;
    std::size_t commit_border() override;

    void set_cell_hidden(bool) override {}
    void set_cell_locked(bool) override {}
    void set_cell_print_content(bool) override {}
    void set_cell_formula_hidden(bool) override {}
    // Nothing is stored, but each commit still returns its own running number, as the interface
    // asks for one.
    std::size_t commit_cell_protection() override { return mProtections++; }

    void set_number_format_count(std::size_t) override {}
    // Optional: a format committed without an id is kept by its commit order only.
    void set_number_format_identifier(std::size_t anId) override { mNumberFormatId = anId; }
    void set_number_format_code(std::string_view aCode) override { mNumberFormatCode = std::string(aCode); }
    std::size_t commit_number_format() override;

    void set_cell_xf_count(std::size_t) override {}
    void set_cell_style_xf_count(std::size_t) override {}
    void set_dxf_count(std::size_t) override {}
    // These numbers are not checked here; commit_cell_xf handles those out of range.
    void set_xf_font(std::size_t aFont) override { mXf.font = aFont; }
    void set_xf_fill(std::size_t aFill) override { mXf.fill = aFill; }
    void set_xf_border(std::size_t aBorder) override { mXf.border = aBorder; }
    void set_xf_protection(std::size_t) override {}
    void set_xf_number_format(std::size_t aNumberFormat) override { mXf.numberFormat = aNumberFormat; }
    void set_xf_style_xf(std::size_t) override {}
    // The flag is ignored, so an alignment that is given takes effect whatever the flag says.
    void set_xf_apply_alignment(bool) override {}
    void set_xf_horizontal_alignment(orcus::spreadsheet::hor_alignment_t anAlignment) override
    {
        mXf.horizontal = anAlignment;
    }
    void set_xf_vertical_alignment(orcus::spreadsheet::ver_alignment_t anAlignment) override
    {
        mXf.vertical = anAlignment;
    }
    std::size_t commit_cell_xf() override;
    std::size_t commit_cell_style_xf() override;
    std::size_t commit_dxf() override;

    void set_cell_style_count(std::size_t) override {}
    void set_cell_style_name(std::string_view) override {}
    void set_cell_style_xf(std::size_t) override {}
    void set_cell_style_builtin(std::size_t) override {}
    void set_cell_style_parent_name(std::string_view) override {}
    std::size_t commit_cell_style() override { return mCellStyles++; }

private:
    // The defaults describe no fill: without a pattern, commit_cell_xf gives the cell no interior,
    // whatever the colours are.
    struct Fill {
        bool solid = false;
        // True for any pattern but none, so a solid fill sets both flags.
        bool patterned = false;
        std::uint32_t foreground = 0xFFFFFF;
        std::uint32_t background = 0xFFFFFF;
        // Tells a foreground given as white from one not given, since both read 0xFFFFFF. A
        // pattern with only a background of 0xFF0000 then shows that colour, while a solid fill
        // without a foreground shows white.
        bool hasForeground = false;
    };
    // Positions of committed pieces, looked up when the cell format is committed. Font and fill
    // default to the first one committed.
    struct Xf {
        std::size_t font = 0;
        std::size_t fill = 0;
        std::size_t numberFormat = 0;
        // Past the end of any list, so a cell format that names no border gets none, rather than
        // the first one committed.
        std::size_t border = SIZE_MAX;
        orcus::spreadsheet::hor_alignment_t horizontal = orcus::spreadsheet::hor_alignment_t::unknown;
        orcus::spreadsheet::ver_alignment_t vertical = orcus::spreadsheet::ver_alignment_t::unknown;
    };
    // One edge as the filter gives it; its line is made when the border is committed.
    struct Edge {
        orcus::spreadsheet::border_style_t style = orcus::spreadsheet::border_style_t::none;
        // Empty when the filter gives no width, which differs from a width of zero.
        std::optional<double> widthPoints;
        std::uint32_t color = 0;
    };
    using Border = std::array<BorderLine, kBorderEdges>;

    // The code for the number a cell format carries; "General" when nothing matches, never an
    // empty string.
    std::string NumberFormatCode(std::size_t aNumberFormat) const;
    // aFormat's own font index is ignored and set from aFont.
    std::uint32_t Intern(const CellFormat& aFormat, const Font& aFont);

    WorkbookData& mWorkbook;
    Font mFont;
    // Both underline members belong to the pending font and are reset along with it.
    orcus::spreadsheet::underline_t mUnderline = orcus::spreadsheet::underline_t::none;
    orcus::spreadsheet::underline_type_t mUnderlineType = orcus::spreadsheet::underline_type_t::none;
    std::vector<Font> mFonts;
    Fill mFill;
    std::vector<Fill> mFills;
    // SIZE_MAX stands for no id, as 0 is a valid one.
    std::size_t mNumberFormatId = SIZE_MAX;
    std::string mNumberFormatCode;
    std::map<std::size_t, std::string> mCodesById; // xlsx: a cell format names its code by id
    std::vector<std::string> mCodesByCommit;       // ods: by the order committed
    // Shared by cell formats, style formats and differential formats, so each of their commits
    // must reset it.
    Xf mXf;
    // The workbook format by position of the cell format in the file. If the third cell format
    // equals the second and both differ from the first, this holds 0, 1, 1.
    std::vector<std::uint32_t> mFormatOfXf;
    // Indexed by border edge, in the same order as the lines of a Border.
    std::array<Edge, kBorderEdges> mEdges{};
    // Kept whole and copied into each cell format that names one.
    std::vector<Border> mBorders;
    // Both of its lists are read by position, so fonts and cell formats must be committed in the
    // order of the styles part.
    StyleExtras mExtras; // .xlsx only
    // These four only count commits, to give each its number; what was committed is not stored.
    std::size_t mProtections = 0;
    std::size_t mStyleXfs = 0;
    std::size_t mDxfs = 0;
    std::size_t mCellStyles = 0;
};

} // namespace wbs::xlsx
