#pragma once
// One worksheet substream written from the model in one pass over its cells.

#include "Server/Workbook/WorkbookData.h"
#include "Server/Xls/CommentWriter.h"
#include "Server/Xls/FormulaTokens.h"
#include "Server/Xls/RecordWriter.h"
#include "Server/Xls/SharedStrings.h"

namespace wbs::xls {

// Appends the sheet's records (BOF to EOF); its texts go to aStrings, what its formulas point to
// (sheet ranges, add-in functions, names) to aFormulas.links; its comments go in aDrawing, when
// it has any. Raises FileError for content the format cannot hold, naming the cell.
void WriteSheet(RecordWriter& aWriter, const WorkbookData& aWorkbook, const SheetData& aSheet, SharedStrings& aStrings,
                const WriteContext& aFormulas, bool aSelected, const std::optional<SheetDrawing>& aDrawing);

} // namespace wbs::xls
