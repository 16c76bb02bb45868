#include "Server/Formula/FormulaMove.h"

#include "Server/Formula/ReferenceText.h"

namespace wbs::formula {
namespace {

// Moves one position unless it is absolute; false when it leaves the sheet.
bool Moved(std::uint32_t& aPosition, bool anAbsolute, std::int64_t aBy, std::uint32_t aLimit)
{
    if (anAbsolute)
        return true;
    const std::int64_t moved = std::int64_t{aPosition} + aBy;
    if (moved < 0 || moved >= aLimit)
        return false;
    aPosition = static_cast<std::uint32_t>(moved);
    return true;
}

// False when a corner leaves the sheet. Whole columns have no rows to move, whole rows no columns.
bool Move(Reference& aReference, std::int64_t aRows, std::int64_t aColumns)
{
    const bool rows = aReference.shape != ReferenceShape::Columns;
    const bool columns = aReference.shape != ReferenceShape::Rows;
    bool inside = true;
    for (CellCorner* corner : {&aReference.first, &aReference.last}) {
        if (rows && !Moved(corner->row, corner->rowAbsolute, aRows, kMaxRows))
            inside = false;
        if (columns && !Moved(corner->column, corner->columnAbsolute, aColumns, kMaxColumns))
            inside = false;
    }
    return inside;
}

std::uint32_t Wrapped(std::uint32_t aPosition, std::int64_t aBy, std::uint32_t aLimit)
{
    const std::int64_t moved = (std::int64_t{aPosition} + aBy) % aLimit;
    return static_cast<std::uint32_t>(moved < 0 ? moved + aLimit : moved);
}

} // namespace

void WrapFormula(SyntaxTree& aTree, std::int64_t aRows, std::int64_t aColumns)
{
    if (aRows == 0 && aColumns == 0)
        return;
    for (Node& node : aTree.nodes) {
        auto* reference = std::get_if<Reference>(&node.payload);
        if (!reference || reference->deleted)
            continue;
        const bool rows = reference->shape != ReferenceShape::Columns;
        const bool columns = reference->shape != ReferenceShape::Rows;
        for (CellCorner* corner : {&reference->first, &reference->last}) {
            if (rows && !corner->rowAbsolute)
                corner->row = Wrapped(corner->row, aRows, kMaxRows);
            if (columns && !corner->columnAbsolute)
                corner->column = Wrapped(corner->column, aColumns, kMaxColumns);
        }
        NormaliseReference(*reference);
    }
}

void MoveFormula(SyntaxTree& aTree, std::int64_t aRows, std::int64_t aColumns)
{
    if (aRows == 0 && aColumns == 0)
        return;
    for (Node& node : aTree.nodes) {
        auto* reference = std::get_if<Reference>(&node.payload);
        if (!reference || reference->deleted)
            continue;
        if (Move(*reference, aRows, aColumns)) {
            NormaliseReference(*reference);
        } else if (!reference->sheets.empty()) {
            reference->deleted = true;
        } else {
            // Without a sheet to name, what is left is the error itself.
            node.kind = NodeKind::Error;
            node.payload = CellError::Ref;
        }
    }
}

SyntaxTree MovedFormula(const SyntaxTree& aTree, std::int64_t aRows, std::int64_t aColumns)
{
    SyntaxTree moved = aTree;
    MoveFormula(moved, aRows, aColumns);
    return moved;
}

std::size_t MostGrowthOfMove(const SyntaxTree& aTree)
{
    // A corner is written in 2 to 9 characters ("A1" to "$IV$65536"), #REF! in 5; whole columns
    // and rows in fewer.
    constexpr std::size_t kCornerGrowth = 9 - 2;
    std::size_t growth = 0;
    for (const Node& node : aTree.nodes)
        if (node.kind == NodeKind::Reference)
            growth += 2 * kCornerGrowth;
    return growth;
}

} // namespace wbs::formula
