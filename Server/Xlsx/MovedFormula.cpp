/*
 * Shifts the references of a parsed formula by a number of rows and columns. MovedFormula copies
 * the tree and sends both corners of each reference through MoveCorner, which picks the axes that
 * move, while Move checks the limits.
 */
#include "Server/Xlsx/MovedFormula.h"

namespace wbs::xlsx {
namespace {

// Moves one position; false when it leaves the sheet.
bool Move(std::uint32_t& aPosition, std::int64_t aDistance, std::uint32_t aLimit)
{
    // Signed 64-bit arithmetic keeps a move up or left from wrapping: row 2 moved by -5 gives -3
    // and is refused, with aPosition unchanged.
    const std::int64_t moved = std::int64_t{aPosition} + aDistance;
    if (moved < 0 || moved >= aLimit)
        return false;
    aPosition = static_cast<std::uint32_t>(moved);
    return true;
}

bool MoveCorner(formula::CellCorner& aCorner, formula::ReferenceShape aShape, std::int64_t aRows, std::int64_t aColumns)
{
    bool inside = true;
    // Whole columns have no rows to move, so "A:B" moved down stays "A:B"; whole rows likewise
    // ignore the column distance.
    if (!aCorner.rowAbsolute && aShape != formula::ReferenceShape::Columns)
        inside = Move(aCorner.row, aRows, kMaxRows) && inside;
    if (!aCorner.columnAbsolute && aShape != formula::ReferenceShape::Rows)
        inside = Move(aCorner.column, aColumns, kMaxColumns) && inside;
    return inside;
}

} // namespace

formula::SyntaxTree MovedFormula(const formula::SyntaxTree& aTree, std::int64_t aRows, std::int64_t aColumns)
{
    formula::SyntaxTree tree = aTree;
    for (formula::Node& node : tree.nodes) {
        auto* reference = std::get_if<formula::Reference>(&node.payload);
        if (!reference || reference->deleted)
            continue;
        const bool first = MoveCorner(reference->first, reference->shape, aRows, aColumns);
        const bool last = MoveCorner(reference->last, reference->shape, aRows, aColumns);
        // One corner off the sheet is enough to delete the whole reference.
        if (!first || !last)
            reference->deleted = true;
    }
    return tree;
}

} // namespace wbs::xlsx
