#pragma once
// Moving about a sheet as the keyboard does: End (Ctrl+arrow) and CurrentRegion (Ctrl+*).

#include "Server/Model/WorkbookDocument.h"
#include "Server/Workbook/CellArea.h"

#include <optional>

namespace wbs {

// The application's XlDirection.
enum class Direction : std::int32_t { Up = -4162, Down = -4121, ToLeft = -4159, ToRight = -4161 };
std::optional<Direction> DirectionFrom(std::int32_t aValue);

// From a cell towards aDirection: the last filled cell of the run it stands in when it and the
// next are filled, else the next filled cell, else the sheet's edge.
CellAddress EndOf(const WorkbookDocument& aWorkbook, std::uint32_t aSheet, CellAddress aStart, Direction aDirection);

// The rectangle of filled cells around an area, reaching as far as filled cells touch it, across
// corners too; the area itself when nothing around it is filled.
CellArea CurrentRegionOf(WorkbookDocument& aWorkbook, std::uint32_t aSheet, const CellArea& anArea);

} // namespace wbs
