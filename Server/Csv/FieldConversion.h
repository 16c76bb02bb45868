#pragma once
// What a field of a delimited text file becomes when the application opens the file (en-US):
// numbers with their sign, thousands separators, exponent, percent or dollar sign ("1,234",
// "-1.5e3", "12.5%", "$1,234.50"), given a number format that shows them as written; dates
// (m/d/yyyy, m/d/yy, yyyy-mm-dd, yyyy/m/d, d-mmm-yyyy) and times (h:mm, h:mm:ss, with AM/PM)
// as serial numbers with a date or time format; TRUE and FALSE; the error literals; a field
// beginning with "=" as a formula; anything else as text. Numbers keep 15 significant digits,
// as the application keeps them ("12345678901234567890" becomes 1.23456789012346E+19).

#include "Server/Workbook/CellValue.h"

#include <string>
#include <string_view>

namespace wbs::csv {

struct ConvertedField {
    CellValue value;
    std::string formula;           // "=..." for a formula field; value is then empty
    std::string_view numberFormat; // "" for General
};

ConvertedField ConvertField(std::string_view aField);

} // namespace wbs::csv
