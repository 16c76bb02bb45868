#pragma once
// A cell's comment as the workbook keeps it: its text, and who wrote it (the application stamps
// its UserName on a comment it adds). Formatting runs and the box's size are not kept.

#include <string>

namespace wbs {

struct CellComment {
    std::string text;
    std::string author; // "" when the file named none
    friend bool operator==(const CellComment&, const CellComment&) = default;
};

} // namespace wbs
