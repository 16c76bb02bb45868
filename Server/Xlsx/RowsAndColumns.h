#pragma once
// The row and column attributes of an .xlsx worksheet part that liborcus 0.17's filter does not
// report: hidden rows and columns, and the rows whose height is not one of their own (no
// customHeight: the application works it out, as the .xls reader keeps only set heights). The
// part's row and col start tags are scanned directly: a SAX walk of every cell would cost the
// open of a large sheet a good part of its time.

#include <cstdint>
#include <set>
#include <string_view>

namespace wbs::xlsx {

struct RowsAndColumns {
    std::set<std::uint32_t> hiddenRows;
    std::set<std::uint32_t> hiddenColumns;
    std::set<std::uint32_t> workedOutHeightRows; // a height given without customHeight
};

// Rows and columns past the workbook's sheet are left out.
RowsAndColumns ReadRowsAndColumns(std::string_view aSheetPart);

} // namespace wbs::xlsx
