#include "Server/Xls/SheetFormulas.h"

#include "Server/Formula/FormulaLimits.h"
#include "Server/Formula/FormulaText.h"
#include "Server/Formula/Utf16Length.h"

namespace wbs::xls {
namespace {

// The formula of a tree read from a file, or nothing when its text exceeds a typed formula's.
// Only the text is kept: it reads back as the same formula (the tree follows the typed rules),
// and the tree is made again from it when the workbook is first written, saved or restructured.
// An open that kept every tree held four times the memory, and most of its time went into
// faulting that memory in.
std::optional<FileFormula> FormulaOf(const formula::SyntaxTree& aTree)
{
    std::string text = formula::WriteFormulaText(aTree);
    if (formula::Utf16Length(text) > formula::kMaxFormulaLength)
        return std::nullopt;
    return FileFormula{std::move(text), nullptr};
}

} // namespace

std::optional<FileFormula> SheetFormulas::CellFormula(CellAddress aCell, std::string_view aTokens,
                                                      std::string_view anExtra) const
{
    ReadContext context = mContext;
    context.baseRow = aCell.row;
    context.baseColumn = aCell.column;
    std::optional<formula::SyntaxTree> tree = ReadFormulaTokens(aTokens, anExtra, context);
    if (!tree)
        return std::nullopt;
    return FormulaOf(*tree);
}

void SheetFormulas::AddShared(CellAddress aFirst, CellAddress aLast, std::string_view aTokens, std::string_view anExtra)
{
    mShared[aFirst] = Shared{aFirst, aLast, std::string(aTokens), std::string(anExtra), false, std::nullopt};
}

std::optional<FileFormula> SheetFormulas::SharedFormulaAt(CellAddress anOwner, CellAddress aCell)
{
    const auto found = mShared.find(anOwner);
    if (found == mShared.end())
        return std::nullopt;
    Shared& shared = found->second;
    if (aCell.row < shared.first.row || aCell.row > shared.last.row || aCell.column < shared.first.column ||
        aCell.column > shared.last.column)
        return std::nullopt;
    if (!shared.read) { // read once for the whole range
        ReadContext context = mContext;
        context.sharedFormula = true;
        shared.tree = ReadFormulaTokens(shared.tokens, shared.extra, context);
        shared.read = true;
    }
    if (!shared.tree)
        return std::nullopt;
    formula::SyntaxTree moved = *shared.tree;
    MoveRelativeReferences(moved, aCell.row, aCell.column, mContext.biff5 ? kBiff5Rows : kMaxRows);
    return FormulaOf(moved);
}

} // namespace wbs::xls
