#pragma once
// Cell references in A1 form, as Range, Rows and Columns take them: "B3", "$B$3", "A1:C4",
// whole columns "B:B" and "A:E", whole rows "3:5", several areas "A1:C3,E5".

#include "Server/Workbook/CellArea.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace wbs {

// The area a reference names (corners in either order), or nothing for a text that names none
// or lies outside the sheet.
std::optional<CellArea> ParseA1Area(std::string_view aReference);
// The areas of a reference of one or more areas separated by commas, in order.
std::optional<std::vector<CellArea>> ParseA1Areas(std::string_view aReference);
// The 0-based column that letters name ("A", "iv", "$C"), or nothing.
std::optional<std::uint32_t> ParseColumnLetters(std::string_view aLetters);
// "A", "Z", "AA", ... for a 0-based column.
std::string ColumnName(std::uint32_t aColumn);

} // namespace wbs
