#pragma once
// The formulas of a workbook, each held once in a table that its cell refers to by index. A
// formula keeps where it stands, its text, the syntax tree the formula front end attaches, and
// its result: the last one calculated, or the one a file cached.
//
// The tree's type belongs to the formula layer above; it is only named here, so this layer does
// not depend on it. Trees are shared and immutable: cells that hold the same formula may share one.

#include "Server/Workbook/CellValue.h"
#include "Server/Workbook/StoredCell.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace wbs {

namespace formula {
struct SyntaxTree;
}

struct StoredFormula {
    std::uint32_t sheet = 0;
    CellAddress cell;
    std::string text;                                // as entered, or as read from a file: "=A1+10"
    std::shared_ptr<const formula::SyntaxTree> tree; // empty until the front end attaches one
    CellValue result;                                // empty until calculated (or cached by a file)
    // A formula whose file stored no result (result is then ""): the model calculates it on load.
    bool needsCalculation = false;
};

class FormulaTable {
public:
    // The id of the new formula; ids of removed formulas are given again.
    FormulaId Add(StoredFormula aFormula);
    void Remove(FormulaId aFormula);
    // Room for this many formulas in all, for a reader that knows how many it will add.
    void Reserve(std::size_t aCount)
    {
        mFormulas.reserve(aCount);
        mLive.reserve(aCount);
    }

    StoredFormula& operator[](FormulaId aFormula) { return mFormulas[aFormula]; }
    const StoredFormula& operator[](FormulaId aFormula) const { return mFormulas[aFormula]; }
    bool Holds(FormulaId aFormula) const { return aFormula < mLive.size() && mLive[aFormula]; }
    std::size_t Count() const { return mFormulas.size() - mFreedIds.size(); }
    // Every id lies below this: the size of a table indexed by FormulaId.
    FormulaId IdLimit() const { return static_cast<FormulaId>(mFormulas.size()); }

    // Calls aVisit(FormulaId, const StoredFormula&) for every formula held, by id.
    template <typename Visit>
    void ForEach(Visit&& aVisit) const
    {
        for (FormulaId formula = 0; formula < mFormulas.size(); ++formula)
            if (mLive[formula])
                aVisit(formula, mFormulas[formula]);
    }

private:
    std::vector<StoredFormula> mFormulas;
    std::vector<bool> mLive;
    std::vector<FormulaId> mFreedIds;
};

} // namespace wbs
