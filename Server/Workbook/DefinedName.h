#pragma once
// A defined name of a workbook: "Total" standing for "=Sheet1!$B$2:$B$9", for the whole workbook
// or for one sheet. The definition is formula text, as the formula front end reads and writes it.

#include <cstdint>
#include <optional>
#include <string>

namespace wbs {

struct DefinedName {
    std::string name;                   // as written; names compare without regard to case
    std::string formula;                // "=Sheet1!$B$2:$B$9", "=0.19"
    std::optional<std::uint32_t> sheet; // the sheet a local name belongs to; none for a workbook name
    bool hidden = false;
    friend bool operator==(const DefinedName&, const DefinedName&) = default;
};

} // namespace wbs
