#pragma once
// A cell's comment as the workbook keeps it: its text, who wrote it (the application stamps its
// UserName on a comment it adds) and whether it is shown all the time rather than when the cell is
// pointed at. Formatting runs and the box's size are not kept.

#include <string>

namespace wbs {

struct CellComment {
    std::string text;
    std::string author; // "" when the file named none
    bool visible = false;
    friend bool operator==(const CellComment&, const CellComment&) = default;
};

} // namespace wbs
