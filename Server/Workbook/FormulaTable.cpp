/*
 * Hands out and takes back slots for formulas; an id is a position in parallel vectors, so the
 * other ids stay valid when one is removed.
 */
#include "Server/Workbook/FormulaTable.h"

#include <stdexcept>
#include <utility>

namespace wbs {

FormulaId FormulaTable::Add(StoredFormula aFormula)
{
    if (!mFreedIds.empty()) {
        // The id freed last is reused first, so an id kept after Remove may come to name another
        // formula.
        const FormulaId reused = mFreedIds.back();
        mFreedIds.pop_back();
        mFormulas[reused] = std::move(aFormula);
        mLive[reused] = true;
        return reused;
    }
    if (mFormulas.size() >= 0xFFFFFFFF)
        throw std::length_error("a workbook holds too many formulas");
    mFormulas.push_back(std::move(aFormula));
    mLive.push_back(true);
    return static_cast<FormulaId>(mFormulas.size() - 1);
}

void FormulaTable::Remove(FormulaId aFormula)
{
    if (!Holds(aFormula))
        throw std::logic_error("a formula removed twice");
    mFormulas[aFormula] = StoredFormula{}; // frees its text, tree and result now
    mLive[aFormula] = false;
    mFreedIds.push_back(aFormula);
}

} // namespace wbs
