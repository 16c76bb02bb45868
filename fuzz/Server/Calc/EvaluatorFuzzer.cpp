// Formula text in, through the front end's one rule of acceptance, then into the evaluator on a
// small workbook of two sheets: every text is accepted or refused, and an accepted one calculates
// to a value, alone, in a chain and in a cycle; nothing may crash, hang or leak.

#include "Server/Calc/CalcEngine.h"
#include "Server/Formula/FormulaAcceptance.h"
#include "Server/Formula/FormulaError.h"

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using namespace wbs;

class SmallCells final : public calc::CellAccess {
public:
    std::uint32_t SheetCount() const override { return 2; }
    std::optional<std::uint32_t> FindSheet(std::string_view aName) const override
    {
        for (std::uint32_t sheet = 0; sheet < 2; ++sheet)
            if (calcNames[sheet].size() == aName.size() &&
                std::equal(aName.begin(), aName.end(), calcNames[sheet].begin(), [](char a, char b) {
                    return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
                }))
                return sheet;
        return std::nullopt;
    }
    calc::CellView Value(std::uint32_t aSheet, CellAddress aCell) const override
    {
        const auto found = mCells[aSheet].find(aCell);
        return found == mCells[aSheet].end() ? calc::CellView{} : ViewOf(found->second);
    }
    void VisitValues(std::uint32_t aSheet, const CellArea& anArea,
                     const std::function<void(CellAddress, const calc::CellView&)>& aVisit) const override
    {
        for (const auto& [at, value] : mCells[aSheet])
            if (at.row >= anArea.firstRow && at.row <= anArea.lastRow && at.column >= anArea.firstColumn &&
                at.column <= anArea.lastColumn && !std::holds_alternative<std::monostate>(value))
                aVisit(at, ViewOf(value));
    }
    void StoreResult(std::uint32_t aSheet, CellAddress aCell, CellValue aResult) override
    {
        if (std::holds_alternative<std::monostate>(aResult))
            std::abort(); // a formula's result is never empty
        mCells[aSheet][aCell] = std::move(aResult);
    }
    void Put(std::uint32_t aSheet, CellAddress aCell, CellValue aValue) { mCells[aSheet][aCell] = std::move(aValue); }

    std::vector<std::string> calcNames{"Sheet1", "Sheet2"};

private:
    std::map<CellAddress, CellValue> mCells[2];
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* aData, std::size_t aSize)
{
    std::string text(reinterpret_cast<const char*>(aData), aSize);
    if (text.empty() || text.front() != '=')
        text.insert(text.begin(), '=');
    SmallCells cells;
    cells.Put(0, {0, 0}, 10.0);
    cells.Put(0, {1, 0}, std::string("abc"));
    cells.Put(0, {2, 0}, true);
    cells.Put(0, {3, 0}, CellError::NA);
    cells.Put(1, {0, 0}, 7.0);
    calc::CalcEngine engine(cells);
    formula::AcceptedFormula accepted;
    try {
        accepted = formula::AcceptFormula(text, formula::ParseContext{&cells.calcNames});
    } catch (const formula::FormulaError&) {
        return 0; // refused: nothing to calculate
    }
    // Alone, then read by a chain, then inside a cycle (B1 holds it and C1 refers to B1).
    engine.SetFormula(0, {0, 1}, accepted.tree);
    engine.SetFormula(0, {0, 2}, formula::AcceptFormula("=B1").tree);
    engine.Calculate();
    engine.SetFormula(0, {1, 1}, accepted.tree);
    engine.SetFormula(0, {0, 0}, formula::AcceptFormula("=C1+B2").tree);
    engine.Calculate();
    engine.SetConstant(0, {0, 0});
    cells.Put(0, {0, 0}, 3.0);
    engine.Calculate();
    return 0;
}
