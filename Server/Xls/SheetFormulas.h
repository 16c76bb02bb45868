#pragma once
// The formulas of one worksheet as its records hold them: a cell's own tokens, or its part of a
// shared formula (SHRFMLA), which is read once for its range and moved to each of its cells.

#include "Server/Formula/SyntaxTree.h"
#include "Server/Workbook/CellValue.h"
#include "Server/Xls/FormulaTokens.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace wbs::xls {

// A formula as the model keeps it: its canonical text, and no tree (see FormulaOf).
struct FileFormula {
    std::string text;
    std::shared_ptr<const formula::SyntaxTree> tree;
};

class SheetFormulas {
public:
    // Formulas whose tokens are read in aContext (the file's links, an Excel 5.0/95 file's forms,
    // the sheet for names); its base cell and shared flag are set here for each formula.
    explicit SheetFormulas(ReadContext aContext) : mContext(std::move(aContext)) {}

    // The formula a FORMULA record's tokens and extra data stand for; nothing for tokens this
    // layer does not decode, or that break the rules of a typed formula.
    std::optional<FileFormula> CellFormula(CellAddress aCell, std::string_view aTokens, std::string_view anExtra) const;

    // A SHRFMLA record: its range and formula (its tokens, then its extra data).
    void AddShared(CellAddress aFirst, CellAddress aLast, std::string_view aTokens, std::string_view anExtra);

    // The formula of aCell, part of the shared formula whose range begins at anOwner; nothing when
    // there is none (an array formula or a table) or it is not decoded here.
    std::optional<FileFormula> SharedFormulaAt(CellAddress anOwner, CellAddress aCell);

private:
    struct Shared {
        CellAddress first;
        CellAddress last;
        std::string tokens;
        std::string extra;
        bool read = false;
        std::optional<formula::SyntaxTree> tree; // relative parts as distances from A1
    };

    ReadContext mContext;
    std::map<CellAddress, Shared> mShared; // by the range's first cell
};

} // namespace wbs::xls
