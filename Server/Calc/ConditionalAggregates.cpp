/*
 * Splits alternating range and criterion operands into two parallel vectors, then walks the first
 * range and passes on the positions where all pairs hold. The first pair drives the walk, and the
 * others are looked up only at positions it accepts. Every operand is checked before the walk
 * starts, so an error return means aTake was never called.
 */
#include "Server/Calc/ConditionalAggregates.h"

#include "Server/Calc/Criteria.h"

#include <vector>

namespace wbs::calc {

std::optional<CellError> ForEachMatch(CallContext& aContext, std::span<const Operand> aRangesAndCriteria,
                                      const std::function<void(std::uint32_t, std::uint32_t)>& aTake)
{
    if (aRangesAndCriteria.empty() || aRangesAndCriteria.size() % 2 != 0)
        return CellError::Value;
    std::vector<Grid> ranges;
    std::vector<Criterion> criteria;
    for (std::size_t index = 0; index < aRangesAndCriteria.size(); index += 2) {
        const auto grid = Grid::Of(aContext, aRangesAndCriteria[index]);
        if (!grid)
            return CellError::Value;
        // One row and column pair indexes all ranges, so shapes must agree: 3x2 against 2x3 is
        // refused although both have six cells.
        if (!ranges.empty() && (grid->Rows() != ranges.front().Rows() || grid->Columns() != ranges.front().Columns()))
            return CellError::Value;
        ranges.push_back(*grid);
        criteria.emplace_back(aContext.Scalar(aRangesAndCriteria[index + 1]));
    }
    auto othersHold = [&](std::uint32_t aRow, std::uint32_t aColumn) {
        for (std::size_t other = 1; other < ranges.size(); ++other) {
            const CellValue value = ranges[other].At(aRow, aColumn);
            if (!criteria[other].Matches(ViewOf(value)))
                return false;
        }
        return true;
    };
    const Grid& first = ranges.front();
    if (criteria.front().MatchesEmpty()) {
        // Empty cells can match: every position is a candidate, in order.
        for (std::uint32_t row = 0; row < first.Rows(); ++row)
            for (std::uint32_t column = 0; column < first.Columns(); ++column) {
                const CellValue value = first.At(row, column);
                if (criteria.front().Matches(ViewOf(value)) && othersHold(row, column))
                    aTake(row, column);
            }
        return std::nullopt;
    }
    // Empty cells fail the first criterion here, so skipping them loses no match; the other ranges
    // still have their empty cells tested.
    first.VisitNonEmpty([&](std::uint32_t aRow, std::uint32_t aColumn, const CellView& aValue) {
        if (criteria.front().Matches(aValue) && othersHold(aRow, aColumn))
            aTake(aRow, aColumn);
    });
    return std::nullopt;
}

} // namespace wbs::calc
