// The calculation adapter on its own, for what is too large to drive through Invoke in a test.

#include "Server/Calc/FormulaEngine.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace wbs {
namespace {

SheetCellAddress At(std::uint32_t aRow, std::uint32_t aColumn) { return {0, {aRow, aColumn}}; }

std::string A1Name(std::uint32_t aRow, std::uint32_t aColumn)
{
    return std::string(1, static_cast<char>('A' + aColumn)) + std::to_string(aRow + 1);
}

// libixion orders the cells to recalculate by a walk one level deep per link of a chain of
// references; a chain longer than a default thread stack holds must still recalculate.
TEST(FormulaEngine, ChainLongerThanOneColumnRecalculatesWhole)
{
    constexpr std::uint32_t kLength = 70000; // column A full, then on into column B
    FormulaEngine engine;
    engine.AppendSheet("Sheet1");
    engine.SetConstant(At(0, 0), 1.0);
    for (std::uint32_t link = 1; link < kLength; ++link) {
        const std::uint32_t previous = link - 1;
        engine.SetFormula(At(link % kMaxRows, link / kMaxRows),
                          A1Name(previous % kMaxRows, previous / kMaxRows) + "+1");
    }
    const SheetCellAddress last = At((kLength - 1) % kMaxRows, (kLength - 1) / kMaxRows);
    auto resultOfLast = [&](const std::vector<CalculatedCell>& aResults) {
        for (const CalculatedCell& calculated : aResults)
            if (calculated.where == last)
                return calculated.result;
        return CellValue{};
    };

    EXPECT_EQ(resultOfLast(engine.Calculate()), CellValue{double{kLength}});
    engine.SetConstant(At(0, 0), 10.0);
    const std::vector<CalculatedCell> again = engine.Calculate();
    EXPECT_EQ(again.size(), kLength - 1);
    EXPECT_EQ(resultOfLast(again), CellValue{double{kLength + 9}});
}

} // namespace
} // namespace wbs
