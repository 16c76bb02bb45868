#pragma once
// The implicit conversions of single values: "1"+1 is 2, TRUE+1 is 2, an empty cell is 0, "" or
// FALSE. Each returns the error that stops the conversion, or nothing when it succeeded.

#include "Server/Workbook/WorkbookData.h"

#include <optional>
#include <string>
#include <string_view>

namespace wbs::calc {

// A text as a number: what typing it would give ("12", " 1.5e3 ", "1,234", "50%").
std::optional<double> NumberFromText(std::string_view aText);

std::optional<CellError> ToNumber(const CellValue& aValue, double& aNumber);
std::optional<CellError> ToText(const CellValue& aValue, std::string& aText);
// Numbers are TRUE unless 0; the texts "TRUE" and "FALSE" in any case; other texts are #VALUE!.
std::optional<CellError> ToBoolean(const CellValue& aValue, bool& aFlag);

// A whole number argument: truncated toward zero, #NUM! beyond what an int holds.
std::optional<CellError> ToInteger(const CellValue& aValue, long long& anInteger);

} // namespace wbs::calc
