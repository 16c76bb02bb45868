#pragma once
// Parameter lists several members share, with the application's parameter names (the names
// named arguments use).

#include <string_view>

namespace wbs::parameters {

inline constexpr std::string_view kIndex[] = {"Index"};
inline constexpr std::string_view kCell[] = {"RowIndex", "ColumnIndex"};
inline constexpr std::string_view kCorners[] = {"Cell1", "Cell2"};
inline constexpr std::string_view kPlace[] = {"Before", "After"};

} // namespace wbs::parameters
