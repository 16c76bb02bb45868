#pragma once
// The parts of a package libxlsxwriter 1.1.4 cannot write, put in afterwards: the cached results
// of formulas that show a text, a Boolean or an error (it stores every result as a number), and
// the 1904 date system. Its request to calculate on opening goes when every formula has its
// result: LibreOffice, which does not calculate .xlsx files on opening, shows them.

#include "Server/Workbook/CellValue.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace wbs::xlsx {

struct CachedResult {
    CellAddress cell;
    CellValue value; // a text, a Boolean or an error
};

// The package with the results put in the sheets' parts (by sheet, cells in row order) and the
// workbook part's settings mended.
std::string WithCachedResults(std::string_view aPackage, const std::vector<std::vector<CachedResult>>& aResults,
                              bool aDate1904, bool aCalculateOnOpening);

// One sheet part with its results put in: each listed cell's <c> gets its type and value.
std::string SheetWithResults(std::string_view aSheet, const std::vector<CachedResult>& aResults);

} // namespace wbs::xlsx
