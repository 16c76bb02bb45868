#pragma once
// One worksheet substream written from the model in one pass over its cells.

#include "Server/Workbook/WorkbookData.h"
#include "Server/Xls/FormulaTokens.h"
#include "Server/Xls/RecordWriter.h"
#include "Server/Xls/SharedStrings.h"

namespace wbs::xls {

// Appends the sheet's records (BOF to EOF); its texts go to aStrings, its 3-D references and
// add-in names to aContext. Raises FileError for content the format cannot hold, naming the cell.
void WriteSheet(RecordWriter& aWriter, const WorkbookData& aWorkbook, const SheetData& aSheet, SharedStrings& aStrings,
                const EncodeContext& aContext, bool aSelected);

} // namespace wbs::xls
