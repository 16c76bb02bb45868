#pragma once
// A cell format's alignment, wrapping, border lines and font underline between the workbook's
// terms (the application's XlHAlign, XlVAlign, XlLineStyle with XlBorderWeight, and
// XlUnderlineStyle) and a package's: libxlsxwriter's format settings when writing, liborcus's
// style values when reading .xlsx and .ods.
//
// Every alignment and underline has a code of its own. A border line's style and weight make one
// code together, and not every pair has one; such a line is written as the same style in the
// nearest weight it has (hairline, thin, medium, thick in that order): dotted lines are always
// thin, double ones thick, slanted dash-dot ones medium, dashed and dash-dot ones thin or medium.
// Reading: a solid .ods line takes its weight from its width; underline kinds only .ods has
// (dotted, dashed, wavy) read as single, or double where the line is doubled.

#include "Server/Workbook/WorkbookData.h"

#include <orcus/spreadsheet/types.hpp>
#include <orcus/types.hpp>

#include <cstdint>
#include <optional>

struct lxw_format;

namespace wbs::xlsx {

// Whether any of these settings differs from the default format's.
bool HasLayout(const CellFormat& aFormat, const Font& aFont);

// Sets aTarget's alignment, wrapping and borders from aFormat and its underline from aFont.
void WriteLayout(lxw_format* aTarget, const CellFormat& aFormat, const Font& aFont);

std::int32_t HorizontalAlignmentOf(orcus::spreadsheet::hor_alignment_t anAlignment);
std::int32_t VerticalAlignmentOf(orcus::spreadsheet::ver_alignment_t anAlignment);

// The edge a border direction names; none for the diagonals, which the workbook does not keep.
std::optional<BorderEdge> EdgeOf(orcus::spreadsheet::border_direction_t aDirection);

// A line's style and weight (its colour left black) from its package style; a solid line (.ods)
// from its width in points when it has one.
BorderLine BorderLineOf(orcus::spreadsheet::border_style_t aStyle, std::optional<double> aWidthPoints);
// A length in points; none for a unit that is not a length on paper.
std::optional<double> PointsOf(double aLength, orcus::length_unit_t aUnit);

// XlUnderlineStyle from the underline's kind and, for .ods, whether it is single or double.
std::int32_t UnderlineOf(orcus::spreadsheet::underline_t aKind, orcus::spreadsheet::underline_type_t aType);

} // namespace wbs::xlsx
