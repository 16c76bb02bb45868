#pragma once
// Workbook files by the Windows names clients give ("c:\Donnees\test.xls"), mapped into the
// prefix. Failures are refusals whose description names the file and the reason.

#include "Server/Workbook/WorkbookData.h"

#include "Platform/Ole/Ole.h"

#include <optional>
#include <string>
#include <string_view>

namespace wbs {

// "C:\Users\<user>\Documents", where a workbook never saved goes.
std::string DefaultFilePath();

// The last component of a Windows name ("test.xls"), its folder ("c:\Donnees") and the file
// name without its extension ("test").
std::string FileNamePart(std::string_view aWindowsName);
std::string FolderPart(std::string_view aWindowsName);
std::string StemOf(std::string_view aFileName);
// aFolder + "\" + aFileName.
std::string JoinWindowsPath(std::string_view aFolder, std::string_view aFileName);

// The name a workbook keeps once saved as or opened from aWindowsName: its full Windows name
// (relative names joined to the current folder, components normalised); with anAddExtension
// (a save) ".xls" is added to a file name without an extension, as Excel does. Refuses a name
// Windows refuses.
std::string FullFileName(std::string_view aWindowsName, bool anAddExtension);

// Refuses a save in a format this server cannot write (the application's "SaveAs method of
// Workbook class failed"): a FileFormat other than xlExcel8 (56) or xlWorkbookNormal (-4143),
// or a name ending in another format's extension (".xlsx", ".csv"...), so that no file holds
// the Excel 97-2003 format under another format's name.
void CheckSaveFormat(std::string_view aFileName, std::optional<LONG> aFileFormat);

// Writes the workbook through the safe writer; an earlier file survives a failure, a read-only
// file, a device or a FIFO is refused. With aCreateFolder the folder is made first, as a user
// profile's Documents folder exists on a real system. Every refusal is worded from the file
// system's code ("Cannot save "<name>": the folder "<folder>" does not exist.").
void SaveWorkbookFile(std::string_view aWindowsName, const WorkbookData& aWorkbook, bool aCreateFolder = false);
// Reads a workbook; only a regular file is read (a FIFO or device is refused without blocking).
WorkbookData LoadWorkbookFile(std::string_view aWindowsName);

// Whether both names lead to the same file.
bool SameFile(std::string_view aLeft, std::string_view aRight);

} // namespace wbs
