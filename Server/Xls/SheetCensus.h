#pragma once
// Before a workbook's sheets are read: where each worksheet substream begins and ends, and what
// holding its content would cost, found by one walk over its records that builds nothing.
//
// Refused before anything is built:
// - sheets that begin at the same place or overlap: the reader would read the same records once
//   per sheet entry, so a small file could make it read and hold them hundreds of times;
// - content that would need more memory than the file's size allows (MemoryBudget): the budget
//   grows with the file, so a legitimately large workbook opens (a full 65,536 x 256 sheet of
//   numbers, or even of formatted blanks at 2 bytes a cell), while a small file built to expand
//   (a long shared formula used by every cell, whose text each cell gets decoded for itself) is
//   refused with a clear message instead of exhausting the client's memory.

#include "Server/Xls/WorkbookGlobals.h"

#include <cstdint>
#include <string_view>

namespace wbs::xls {

// What the model may take in memory for a file of aFileSize bytes.
std::uint64_t MemoryBudget(std::uint64_t aFileSize);

// Raises FileError for worksheet substreams that share or overlap records, or whose content
// would need more than MemoryBudget(aFileSize). Sheets whose records the reader would refuse
// anyway (an offset past the stream, no BOF) are left to the reader's own messages. Gives the
// number of formula records met, so that the reader can make room for them at once (the budget
// bounds it).
std::uint64_t CheckSheetsFitTheBudget(std::string_view aStream, const Globals& aGlobals, std::uint64_t aFileSize);

} // namespace wbs::xls
