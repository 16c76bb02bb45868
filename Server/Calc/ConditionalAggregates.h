#pragma once
// The walk the -IF and -IFS functions share: the positions of a range whose values meet every
// criterion, each range paired with its criterion.

#include "Server/Calc/CallContext.h"
#include "Server/Calc/Grid.h"

#include <functional>
#include <optional>
#include <span>

namespace wbs::calc {

// Calls aTake with every position (row, column within the ranges) where every criterion holds.
// #VALUE! when the ranges differ in size or one is not a single area.
std::optional<CellError> ForEachMatch(CallContext& aContext, std::span<const Operand> aRangesAndCriteria,
                                      const std::function<void(std::uint32_t, std::uint32_t)>& aTake);

} // namespace wbs::calc
