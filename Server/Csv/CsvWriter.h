#pragma once
// One sheet written as delimited text, as the application saves a workbook as CSV or text: each
// cell's displayed text (numbers as the cell shows them, a formula's result), from A1 to the last
// row and column in use, every line as wide as the widest, lines ending in CR LF. A field holding
// the separator, a double quote or a line end is quoted, its quotes doubled.

#include "Server/Csv/TextFileKind.h"
#include "Server/Workbook/WorkbookData.h"

#include <functional>
#include <string>

namespace wbs::csv {

// The text a cell shows: its value through its format.
using ShownText = std::function<std::string(const CellValueView&, const CellFormat&)>;

// The file's bytes in the kind's encoding. Without aShown, values show through their cells'
// number formats (FormattedText).
std::string WriteDelimitedText(const WorkbookData& aWorkbook, std::uint32_t aSheet, const TextFileKind& aKind,
                               const ShownText& aShown = {});

} // namespace wbs::csv
