/*
 * Shifts a formula's references by parsing the text, moving the reference nodes of the tree in
 * place and writing the tree back as text. A coordinate that would leave the sheet marks its whole
 * reference as deleted, and the rest of the formula still moves.
 */
#include "Server/Model/FormulaMove.h"

#include "Server/Formula/FormulaError.h"
#include "Server/Formula/FormulaText.h"
#include "Server/Formula/Parser.h"
#include "Server/Workbook/WorkbookData.h"

namespace wbs {
namespace {

// Moves one coordinate unless it is absolute; false when it leaves the sheet.
bool Moved(std::uint32_t& aPosition, bool anAbsolute, std::int64_t aBy, std::uint32_t aLimit)
{
    if (anAbsolute)
        return true;
    // Signed 64-bit arithmetic keeps a move above the first row from wrapping: row 0 moved by -1
    // gives -1 and fails.
    const std::int64_t moved = std::int64_t{aPosition} + aBy;
    if (moved < 0 || moved >= aLimit)
        return false;
    aPosition = static_cast<std::uint32_t>(moved);
    return true;
}

void Move(formula::Reference& aReference, std::int64_t aRows, std::int64_t aColumns)
{
    // A whole-column reference moves only sideways, a whole-row one only up or down.
    const bool rows = aReference.shape != formula::ReferenceShape::Columns;
    const bool columns = aReference.shape != formula::ReferenceShape::Rows;
    for (formula::CellCorner* corner : {&aReference.first, &aReference.last}) {
        if (rows && !Moved(corner->row, corner->rowAbsolute, aRows, kMaxRows))
            aReference.deleted = true;
        if (columns && !Moved(corner->column, corner->columnAbsolute, aColumns, kMaxColumns))
            aReference.deleted = true;
    }
}

} // namespace

std::string MovedFormula(std::string_view aFormula, std::int64_t aRows, std::int64_t aColumns)
{
    // Without a move the text is returned exactly as given, not rewritten from a tree.
    if (aRows == 0 && aColumns == 0)
        return std::string(aFormula);
    try {
        formula::SyntaxTree tree = formula::ParseFormula(aFormula);
        for (formula::Node& node : tree.nodes)
            if (auto* reference = std::get_if<formula::Reference>(&node.payload))
                Move(*reference, aRows, aColumns);
        return formula::WriteFormulaText(tree);
    } catch (const formula::FormulaError&) {
        return std::string(aFormula);
    }
}

} // namespace wbs
