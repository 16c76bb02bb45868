#pragma once
// Reading and writing workbooks as Excel 97-2003 files (.xls: BIFF8 records in a compound file).
//
// Every failure raises FileError. A reader never returns a partial workbook: a truncated,
// malformed or foreign file (a text file, a zip, a compound file without a workbook stream,
// an older BIFF version, a password-protected workbook) is refused as a whole.
//
// What the format changes on the way:
// - Formulas are stored as tokens and read back in their canonical text, as the formula front
//   end writes it ("= a1 + 10" becomes "=A1+10"; the spaces a user typed are not kept), with the
//   tree it reads as. Built-in functions are stored by number; functions newer than the format
//   under their "_xlfn." names and other functions outside the built-in table as hidden function
//   names (NAME), Analysis ToolPak functions as add-in names (EXTERNNAME), so that other programs
//   compute them; a name without a definition ("=rate", "=IV1") as a NAME defined as #NAME?.
//   A formula the format cannot hold (more than 127 arguments to one call, tokens beyond 1800
//   bytes) or whose text does not parse refuses the save, naming the cell.
// - A shared formula (SHRFMLA) is read once and moved to each of its cells, every relative part
//   of its references (those to other sheets included) counted from the cell.
// - What a round trip cannot keep is never turned into a different formula: a formula cell read
//   from another program's file whose tokens are not decoded here keeps its cached value and no
//   formula. These are names with a definition, references to other workbooks or to deleted
//   sheets, array formulas (ARRAY), tables (TABLE), macro commands, and tokens that break the
//   rules of a typed formula (a wrong argument count, nesting deeper than 64 levels, a canonical
//   text beyond 8192 characters).
// - A formula whose cached result is empty is stored with an empty text as its result. Read
//   from a file, an empty result (which is also how python3-xlwt stores every formula, without
//   a result) marks the formula needsCalculation, for the model to calculate on load.
// - Colours go through a 56-entry palette: up to 56 distinct colours survive exactly, further
//   ones show as the nearest palette colour. Widths and heights: see Dimensions.h. Font sizes
//   are kept to 1/20 point.

#include "Server/Workbook/WorkbookData.h"
#include "Server/Xls/FileError.h"

#include <cstdint>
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

// Writes the workbook to aPath through the safe writer: a temporary file in the same folder,
// flushed, then renamed over aPath, so an earlier file survives a failed save; a symbolic link is
// written through, a read-only file, a device, a FIFO or a socket is refused. aDisplayName is the
// name used in messages (the server passes the Windows form, "c:\Donnees\test.xls"); empty means
// aPath. Raises FileError: Cannot save "<name>": <reason>, with the file system's code when the
// file itself could not be written.
void SaveXlsFile(const std::filesystem::path& aPath, const WorkbookData& aWorkbook, std::string_view aDisplayName = {});

// The largest file LoadXlsFile reads; larger ones are refused before anything is read. A full
// sheet of 65,536 x 256 numbers, one 18-byte NUMBER record each, is about 300 MB.
constexpr std::uintmax_t kMaxXlsFileSize = std::uintmax_t{1} << 30;

// Reads the workbook stored in aPath: only a regular file (or a link to one) is read, so a FIFO
// or a device is refused without blocking. Raises FileError: Cannot open "<name>": <reason>, with
// the file system's code when the file itself could not be read.
WorkbookData LoadXlsFile(const std::filesystem::path& aPath, std::string_view aDisplayName = {});

} // namespace wbs
