#pragma once
// Reading and writing workbooks as Excel 97-2003 files (.xls: BIFF8 records in a compound file).
//
// Every failure raises FileError. A reader never returns a partial workbook: a truncated,
// malformed or foreign file (a text file, a zip, a compound file without a workbook stream,
// an older BIFF version) is refused as a whole.

#include "Server/Model/WorkbookData.h"
#include "Server/Xls/FileError.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace wbs {

// The complete file content for a workbook. Raises FileError for content the format cannot hold
// (too many sheets, a cell outside 65536 x 256, a formula that cannot be encoded; the message names
// the sheet and the cell).
std::string WriteXls(const WorkbookData& aWorkbook);

// The workbook held by a file's content. Raises FileError describing why the bytes are refused.
WorkbookData ReadXls(std::string_view aBytes);

// Writes the workbook to aPath atomically: a temporary file in the same folder, flushed, then
// renamed over aPath, so an earlier file survives a failed save. aDisplayName is the name used in
// messages (the server passes the Windows form, "c:\Donnees\test.xls"); empty means aPath.
// Raises FileError: Cannot save "<name>": <reason>.
void SaveXlsFile(const std::filesystem::path& aPath, const WorkbookData& aWorkbook,
                 std::string_view aDisplayName = {});

// Reads the workbook stored in aPath. Raises FileError: Cannot open "<name>": <reason>.
WorkbookData LoadXlsFile(const std::filesystem::path& aPath, std::string_view aDisplayName = {});

} // namespace wbs
