#pragma once
// Excel 5.0/95 workbooks (BIFF5): the globals (code page, fonts, formats, cell formats, palette,
// sheets, date system) and each worksheet's cells, read into the same workbook data as BIFF8
// files, so that a save writes them back as Excel 97-2003.
//
// What differs from BIFF8: texts are 8-bit in the file's code page, with no shared strings (cells
// are LABEL records); cell formats and the sheet list have their own layouts. Formulas' tokens
// take BIFF5's forms (references, 3-D references by sheet place, names through EXTERNSHEET
// records, texts in the code page), which the token reader decodes into the same trees; defined
// names (Biff5Links.h) become the workbook's, shared formulas each cell's own. A formula it does
// not decode (another workbook's cells or names, an array formula, a table) keeps the result the
// file cached, and the workbook says so in its dropped content.

#include "Server/Workbook/WorkbookData.h"

#include <string_view>

namespace wbs::xls {

// Whether a workbook stream begins with the BOF of a BIFF5 workbook.
bool IsBiff5Stream(std::string_view aStream);

// Raises FileError describing why the stream is refused.
WorkbookData ReadBiff5Workbook(std::string_view aStream);

} // namespace wbs::xls
