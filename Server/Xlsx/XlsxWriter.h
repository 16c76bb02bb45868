#pragma once
// Workbooks written as .xlsx with libxlsxwriter: values, formulas with their cached results,
// fonts, fills, number formats, merged areas, column widths, row heights, hidden sheets, defined
// names and comments.
//
// Where libxlsxwriter 1.1.4 falls short:
// - it writes only to a file name, so its package is made in a private temporary folder and its
//   bytes handed back (the caller writes them safely);
// - its cells cost more than five times what the server's own writing does, it stores a
//   formula's cached result only as a number, no error cells at all, and it has no 1904 date
//   system: it writes the workbook without its cells, and the sheets' rows and cells, the shared
//   strings and the date system are the server's (XlsxPackage.h).

#include "Server/Workbook/WorkbookData.h"

#include <string>

namespace wbs::xlsx {

// Raises PackageError for a workbook the format or the library refuses (a sheet name, a
// formula), naming the sheet and the cell.
std::string WriteXlsx(const WorkbookData& aWorkbook);

} // namespace wbs::xlsx
