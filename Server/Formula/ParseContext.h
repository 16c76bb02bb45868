#pragma once
// What a formula's text is read against: the workbook's sheets, which references to other sheets
// must name.

#include <string>
#include <vector>

namespace wbs::formula {

struct ParseContext {
    // The workbook's sheet names in order. A reference to a sheet that is not among them is
    // refused, and the name takes the sheet's own spelling (sheet2!a1 becomes Sheet2!A1); a 3-D
    // range is put in the sheets' order. Without a list, sheet names are taken as written.
    const std::vector<std::string>* sheetNames = nullptr;
};

} // namespace wbs::formula
