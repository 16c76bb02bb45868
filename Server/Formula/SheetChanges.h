#pragma once
// Formulas kept pointing where the application's point when the workbook's sheets change, by
// rewriting the sheet names their references hold. Each function answers whether the tree changed.
//
// - A sheet renamed: every reference naming it, alone or as an end of a 3-D range, takes the new
//   name (the text writer quotes it where it needs quotes).
// - A sheet deleted: a reference to it alone becomes "#REF!A1" (the cells kept, the sheet gone).
//   A 3-D range loses the sheet: an end deleted moves to its neighbour inside the range (the
//   application's "the calculation adjusts to the sheets between them"), and a range left with
//   one sheet names that sheet alone. A sheet deleted from the middle changes no text.
// - Sheets moved: the ends of a 3-D range stay the sheets they were, and the range covers what now
//   lies between them; when a move puts the last end before the first, the two swap, so that the
//   text names the range from the sheet that comes first.

#include "Server/Formula/SyntaxTree.h"

#include <string>
#include <string_view>
#include <vector>

namespace wbs::formula {

enum class SheetNaming {
    Everywhere,      // a rename: single sheets and the ends of 3-D ranges
    SingleSheetOnly, // a sheet's copy: where the original named itself, the copy names itself
};

bool RenameSheet(SyntaxTree& aTree, std::string_view anOld, std::string_view aNew,
                 SheetNaming aNaming = SheetNaming::Everywhere);

// aSheets: the workbook's sheets before the deletion; aDeleted: the place of the deleted one.
bool DeleteSheet(SyntaxTree& aTree, const std::vector<std::string>& aSheets, std::size_t aDeleted);

// aSheets: the workbook's sheets in their new order.
bool OrderSheetRanges(SyntaxTree& aTree, const std::vector<std::string>& aSheets);

} // namespace wbs::formula
