#pragma once
// A delimited text file opened as a workbook: one sheet named after the file, each field
// converted as the application converts it (FieldConversion.h), formulas kept when the formula
// front end accepts them (else their text is kept). Fields past the sheet's 65,536 rows or 256
// columns are not read, and the workbook says so in its dropped content.

#include "Server/Workbook/WorkbookData.h"

#include <string>
#include <string_view>

namespace wbs::csv {

// aSeparator: ',' for .csv, '\t' for text files. The encoding comes from the bytes (DecodeText).
WorkbookData ReadDelimitedText(std::string_view aBytes, char aSeparator, const std::string& aSheetName);

// The sheet name a file gives: its name without the extension, characters a sheet name cannot
// hold ([ ] : * ? / \) made "_", at most 31 characters.
std::string SheetNameOfFile(std::string_view aFileStem);

} // namespace wbs::csv
