#pragma once
// What an .xlsx package holds that liborcus 0.17's import filter does not report, read by hand
// from the package's XML parts (each inflated once, by the check) with liborcus's SAX reader: the sheets'
// visibility, the cells' comments (their text and author), hidden rows and columns, inline strings (which
// python3-openpyxl writes), error values and results, the 1904 date system (all of which the filter leaves out), the
// numbers the filter reads wrong, whether the file asks for calculation on load, and the kinds of content the server
// drops (charts, pivot tables, images, data validation, macros).

#include "Server/Workbook/WorkbookData.h"
#include "Server/Xlsx/PackageEntries.h"
#include "Server/Xlsx/SheetScan.h"


#include <map>
#include <string>
#include <vector>

namespace wbs::xlsx {

struct XlsxParts {
    std::vector<bool> hidden;                                    // by sheet, in the workbook's order
    std::vector<std::map<CellAddress, CellComment>> comments;    // by sheet
    std::vector<std::map<CellAddress, std::string>> inlineTexts; // by sheet: cells of type inlineStr
    std::vector<std::map<CellAddress, CellError>> errors;        // by sheet: error values and results
    std::vector<RowsAndColumns> rowsAndColumns;                  // by sheet
    std::vector<std::vector<std::pair<CellAddress, double>>> numbers; // by sheet: see SheetScan
    bool date1904 = false;                                       // workbookPr date1904
    bool calculateOnLoad = false;                                // calcPr fullCalcOnLoad
    // The defined names marked hidden (which the filter does not report): text and localSheetId.
    std::vector<std::pair<std::string, std::optional<std::uint32_t>>> hiddenNames;
    DroppedContent dropped;
};

// Raises PackageError for a damaged entry it reads.
XlsxParts ReadXlsxParts(PackageEntries& aPackage);

} // namespace wbs::xlsx
