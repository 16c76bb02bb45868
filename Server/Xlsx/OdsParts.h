#pragma once
// What an .ods package holds that liborcus 0.17's .ods filter does not report, read by hand from
// content.xml and styles.xml with liborcus's zip and SAX readers: the cells' number formats (its
// date, time, percentage, number and scientific styles made format codes), wrapping, and the cell
// styles the filter misnumbers (OdsTextStyle), the values of time,
// percentage and currency cells (which the filter leaves out), merged areas, hidden sheets,
// hidden rows and columns, column widths and row heights, and comments.

#include "Server/Workbook/WorkbookData.h"

#include <orcus/zip_archive.hpp>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace wbs::xlsx {

// A cell style that sets no cell properties, only text and paragraph ones (a bold font, an
// alignment) or a number format: liborcus 0.17's .ods filter gives its cells the number of another
// style, so their format is made from this instead, on the default one. What the style and its
// parents set; the rest is the default format's.
struct OdsTextStyle {
    std::optional<std::string> fontName;
    std::optional<double> fontPoints;
    std::optional<bool> bold;
    std::optional<bool> italic;
    std::optional<std::uint32_t> color;       // 0x00BBGGRR
    std::optional<std::int32_t> underline;    // XlUnderlineStyle
    std::optional<std::int32_t> horizontal;   // XlHAlign
    friend bool operator==(const OdsTextStyle&, const OdsTextStyle&) = default;
};

struct OdsSheetParts {
    bool hidden = false;
    std::vector<CellArea> mergedAreas;
    std::map<CellAddress, CellComment> comments;
    std::map<CellAddress, std::string> numberFormats; // cells holding a value, by their style's code
    std::map<CellAddress, double> numbers;            // number, percentage, currency and time cells, as their texts stand
    std::set<CellAddress> wrappedCells;               // cells holding a value, their style wrapping its text
    std::map<CellAddress, OdsTextStyle> textStyles;   // cells holding a value in such a style
    std::set<std::uint32_t> hiddenRows;               // collapsed or filtered out
    std::set<std::uint32_t> hiddenColumns;
    // liborcus 0.17 reports a repeated column's width once and every row's height, the
    // optimal ones too: both are read here instead.
    std::map<std::uint32_t, double> columnWidths; // characters
    std::map<std::uint32_t, double> rowHeights;   // points, the rows of a height of their own
};

std::vector<OdsSheetParts> ReadOdsParts(const orcus::zip_archive& anArchive);

} // namespace wbs::xlsx
