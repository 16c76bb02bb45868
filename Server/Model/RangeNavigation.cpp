/*
 * Works out where a move from a cell ends and which block of filled cells surrounds an area. EndOf
 * walks cell by cell through Step, which answers nothing at the sheet's edge and so ends the walk;
 * CurrentRegionOf widens a rectangle round by round until a round adds nothing. Positions are
 * 0-based, with kMaxRows and kMaxColumns as exclusive limits.
 */
#include "Server/Model/RangeNavigation.h"

namespace wbs {
namespace {

// The next cell towards aDirection, or nothing at the sheet's edge.
std::optional<CellAddress> Step(CellAddress aCell, Direction aDirection)
{
    // The positions are unsigned, so the edge is tested before the subtraction: 0 - 1 would wrap
    // to a huge row or column.
    switch (aDirection) {
    case Direction::Up:
        if (aCell.row == 0)
            return std::nullopt;
        return CellAddress{aCell.row - 1, aCell.column};
    case Direction::Down:
        if (aCell.row + 1 >= kMaxRows)
            return std::nullopt;
        return CellAddress{aCell.row + 1, aCell.column};
    case Direction::ToLeft:
        if (aCell.column == 0)
            return std::nullopt;
        return CellAddress{aCell.row, aCell.column - 1};
    case Direction::ToRight:
        if (aCell.column + 1 >= kMaxColumns)
            return std::nullopt;
        return CellAddress{aCell.row, aCell.column + 1};
    }
    return std::nullopt;
}

} // namespace

// Compares with the known directions instead of casting, so a number that is none of them gives
// nothing rather than an invalid Direction.
std::optional<Direction> DirectionFrom(std::int32_t aValue)
{
    for (Direction direction : {Direction::Up, Direction::Down, Direction::ToLeft, Direction::ToRight})
        if (static_cast<std::int32_t>(direction) == aValue)
            return direction;
    return std::nullopt;
}

CellAddress EndOf(const WorkbookDocument& aWorkbook, std::uint32_t aSheet, CellAddress aStart, Direction aDirection)
{
    const auto filled = [&](CellAddress aCell) { return aWorkbook.HasContent(aSheet, aCell); };
    std::optional<CellAddress> next = Step(aStart, aDirection);
    if (!next)
        return aStart;
    CellAddress at = *next;
    // Both cells must be filled to follow a run: with A1:A3 filled, Down from A1 ends at A3. From
    // A3 the next cell is empty, so the search below goes on to the next filled one.
    if (filled(aStart) && filled(at)) {
        // Along the run of filled cells to its last one.
        for (std::optional<CellAddress> ahead = Step(at, aDirection); ahead && filled(*ahead);
             ahead = Step(at, aDirection))
            at = *ahead;
        return at;
    }
    // To the next filled cell, or the edge.
    while (!filled(at)) {
        const std::optional<CellAddress> ahead = Step(at, aDirection);
        if (!ahead)
            return at;
        at = *ahead;
    }
    return at;
}

CellArea CurrentRegionOf(WorkbookDocument& aWorkbook, std::uint32_t aSheet, const CellArea& anArea)
{
    CellArea region = anArea;
    // A visited cell may be empty (monostate), so being visited is not enough to count as filled.
    const auto anyFilled = [&](const CellArea& aBand) {
        bool found = false;
        aWorkbook.VisitCells(aSheet, aBand, [&](CellAddress, const CellValueView& aValue, const CellFormat&) {
            found = found || !std::holds_alternative<std::monostate>(aValue);
        });
        return found;
    };
    for (bool grown = true; grown;) {
        grown = false;
        // The band of cells around the region, corners included, one side at a time.
        const std::uint32_t top = region.firstRow > 0 ? region.firstRow - 1 : 0;
        const std::uint32_t bottom = region.lastRow + 1 < kMaxRows ? region.lastRow + 1 : region.lastRow;
        const std::uint32_t left = region.firstColumn > 0 ? region.firstColumn - 1 : 0;
        const std::uint32_t right = region.lastColumn + 1 < kMaxColumns ? region.lastColumn + 1 : region.lastColumn;
        // The four limits are fixed at the start of the round, corners included. From B2 with C3
        // filled, the bottom band A3:C3 finds it and so does the right band C1:C3, giving B2:C3;
        // the next round then looks around that. Each further round needs growth, so the loop ends
        // at the sheet's limits at the latest.
        if (region.firstRow > 0 && anyFilled(CellArea{top, left, top, right})) {
            region.firstRow = top;
            grown = true;
        }
        if (region.lastRow + 1 < kMaxRows && anyFilled(CellArea{bottom, left, bottom, right})) {
            region.lastRow = bottom;
            grown = true;
        }
        if (region.firstColumn > 0 && anyFilled(CellArea{top, left, bottom, left})) {
            region.firstColumn = left;
            grown = true;
        }
        if (region.lastColumn + 1 < kMaxColumns && anyFilled(CellArea{top, right, bottom, right})) {
            region.lastColumn = right;
            grown = true;
        }
    }
    // Empty rows and columns at the region's edges are not part of it (a lone empty cell stays).
    if (!anyFilled(region))
        return anArea;
    return region;
}

} // namespace wbs
