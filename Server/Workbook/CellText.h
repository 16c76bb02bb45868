#pragma once
// Cell values as a spreadsheet displays them in the General number format.

#include "Server/Workbook/CellValue.h"

#include <string>
#include <string_view>

namespace wbs {

// "#DIV/0!", "#N/A", ...
std::string_view ErrorText(CellError anError);

// A number in General format: at most 11 characters, integers as they are, others rounded to fit,
// very large or very small magnitudes in scientific form ("1.23457E+11").
std::string GeneralNumberText(double aNumber);

// The displayed text of a value: numbers in General, TRUE/FALSE, error literals, texts as they are.
std::string DisplayText(const CellValue& aValue);

} // namespace wbs
