#pragma once
// The .xlsx package made whole from the one libxlsxwriter 1.1.4 wrote for the workbook without its
// cells (formats, columns, comments, names, sheet states are its): each sheet part gets its rows
// and cells (SheetPart.h), the shared string table is the server's, and the workbook part gets
// what the library cannot write: the 1904 date system, and no request to calculate on opening
// when every formula has its result (LibreOffice, which does not calculate .xlsx files on
// opening, then shows them). Every part the server writes is deflated at zlib's level
// kPackageCompression; the library's own parts are copied as they are.

#include "Server/Formula/ParseContext.h"
#include "Server/Workbook/WorkbookData.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace wbs::xlsx {

// zlib's level. Measured on the benchmark's 100,000 cells (README, "Workbook files"): level 2
// saves as fast as level 1 to a package 8% smaller; levels 4 and 6 make it 10% smaller again for
// a third more and three times the save's time.
constexpr int kPackageCompression = 2;

// aStyles: the package's cell style index of each of the workbook's formats, as libxlsxwriter
// numbered them. Raises PackageError for a cell that cannot be saved, or a library package that
// lacks a part the server completes.
std::string CompletePackage(std::string_view aLibraryPackage, const WorkbookData& aWorkbook,
                            const formula::ParseContext& aContext, const std::vector<std::uint32_t>& aStyles);

} // namespace wbs::xlsx
