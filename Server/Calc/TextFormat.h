#pragma once
// TEXT's number formats, the common part of them: digits (0 # ?), decimals, thousands separators,
// percent, scientific (0.00E+00), literal text ("..." and \x), sections for positive; negative;
// zero, "General", and the date and time codes (yyyy yy mmmm mmm mm m dddd ddd dd d hh h mm ss
// AM/PM).

#include "Server/Workbook/WorkbookData.h"

#include <string>
#include <string_view>

namespace wbs::calc {

// The number as the format shows it, or #VALUE! for a format this engine does not read.
// In a workbook of the 1904 date system (aDate1904), dates and times count from 1904-01-01.
CellValue FormatNumber(double aNumber, std::string_view aFormat, bool aDate1904 = false);

} // namespace wbs::calc
