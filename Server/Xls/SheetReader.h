#pragma once
// One worksheet substream read into the model: cells, formulas, column widths, row heights.

#include "Server/Workbook/WorkbookData.h"
#include "Server/Xls/FormatMapping.h"
#include "Server/Xls/WorkbookGlobals.h"

#include <cstdint>
#include <string_view>

namespace wbs::xls {

// Reads the worksheet whose BOF record is at aOffset of aStream into sheet aSheet of aWorkbook
// (named already), whose text pool holds the file's shared strings index for index (see
// AdoptSharedStrings). Raises FileError.
void ReadSheet(std::string_view aStream, std::uint32_t aOffset, const Globals& aGlobals, FormatMapping& aFormats,
               WorkbookData& aWorkbook, std::uint32_t aSheet);

} // namespace wbs::xls
