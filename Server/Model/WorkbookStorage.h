#pragma once
// Workbook files by the Windows names clients give ("c:\Donnees\test.xls"), mapped into the
// prefix. Failures are refusals whose description names the file and the reason.

#include "Server/Model/FileFormats.h"
#include "Server/Model/WorkbookFormats.h"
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
// (a save) anExtension is added to a file name without an extension, as Excel does. Refuses a
// name Windows refuses.
std::string FullFileName(std::string_view aWindowsName, bool anAddExtension, std::string_view anExtension = ".xls");

// Writes the workbook through the safe writer; an earlier file survives a failure, a read-only
// file, a device or a FIFO is refused. With aCreateFolder the folder is made first, as a user
// profile's Documents folder exists on a real system. Every refusal is worded from the file
// system's code ("Cannot save "<name>": the folder "<folder>" does not exist.").
// The file is written in aKind's format (a text format writes aText's sheet).
void SaveWorkbookFile(std::string_view aWindowsName, const WorkbookData& aWorkbook, bool aCreateFolder = false,
                      FileKind aKind = FileKind::Xls, const TextSheet& aText = {});

// Reads a workbook, its format told by its content, else its name (DetectKind); only a regular
// file is read (a FIFO or device is refused without blocking), at most 1 GiB.
struct LoadedWorkbook {
    WorkbookData data;
    FileKind kind = FileKind::Xls;
};
LoadedWorkbook LoadWorkbookFile(std::string_view aWindowsName);

// Whether both names lead to the same file.
bool SameFile(std::string_view aLeft, std::string_view aRight);

} // namespace wbs
