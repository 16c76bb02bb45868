#pragma once
// Cell references in A1 form, as Worksheet.Range takes them: "B3", "$B$3", "A1:C4".

#include "Server/Workbook/CellArea.h"

#include <optional>
#include <string_view>

namespace wbs {

// The area a reference names (corners in either order), or nothing for a text that names none
// or lies outside the sheet.
std::optional<CellArea> ParseA1Area(std::string_view aReference);

} // namespace wbs
