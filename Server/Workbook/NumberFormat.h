#pragma once
// Number formats as cells show values through them (Range.Text) and as Range.Value reads them
// (a date format makes its numbers dates). The common codes are understood: General, fixed
// decimals ("0.00"), thousands separators ("#,##0"), percentages ("0%"), text ("@"), dates and
// times ("m/d/yyyy", "dd-mmm-yy", "h:mm:ss AM/PM"), literal text in quotes or after a backslash,
// colours and conditions in brackets (left out), and up to four sections for positive; negative;
// zero; text. Scientific and fraction codes show the number in General.

#include "Server/Workbook/CellValue.h"

#include <string>
#include <string_view>

namespace wbs {

inline constexpr std::string_view kGeneralFormat = "General";

// Whether the format shows dates or times (its first section has day, month, year, hour or
// second codes outside quotes).
bool IsDateFormat(std::string_view aFormat);

// The text a value shows in the format.
std::string FormattedText(const CellValue& aValue, std::string_view aFormat);

// The format the application gives a cell that a date is written to, a date alone or with a time.
std::string_view DateFormatFor(double aDate);

} // namespace wbs
