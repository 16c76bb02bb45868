#pragma once
// Workbooks from .xlsx and .ods packages, read by liborcus's import filters into the server's
// own WorkbookData (WorkbookImport), with what those filters leave out of .xlsx read by hand
// (XlsxParts). A package is refused as a whole (PackageError): one that is no zip archive, that
// unpacks to more than the memory budget (ZipDirectory.h), or that the filter cannot read.

#include "Server/Workbook/WorkbookData.h"

#include <string_view>

namespace wbs::xlsx {

WorkbookData ReadXlsx(std::string_view aBytes);
WorkbookData ReadOds(std::string_view aBytes);

// What a zip package holds, from its entries: .xlsx (xl/workbook.xml), .ods (content.xml with the
// spreadsheet media type), or neither.
enum class PackageKind { Xlsx, Ods, Other };
PackageKind KindOfPackage(std::string_view aBytes);

} // namespace wbs::xlsx
