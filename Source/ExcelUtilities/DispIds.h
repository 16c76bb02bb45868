#pragma once

// The dispatch identifiers of the spreadsheet members the wrappers call. Every operation sends
// one of these fixed values; nothing is looked up by name.

#include "Platform/Ole/Ole.h"

// The platform already owns the name DISPID_VALUE for the default member (0): a constant
// elsewhere, a macro in the Windows headers. The macro is turned into the same constant so
// that this module's Range.Value identifier (6) can live beside it, qualified by the module
// name as ExcelUtilities::DISPID_VALUE. With `using namespace ExcelUtilities` a bare
// DISPID_VALUE is ambiguous, a compile error rather than a silent 0.
#ifdef DISPID_VALUE
#undef DISPID_VALUE
inline constexpr DISPID DISPID_VALUE = 0;
#endif

namespace ExcelUtilities {

inline constexpr DISPID DISPID_ADD = 181;         // Workbooks.Add (also Open, with a file name)
inline constexpr DISPID DISPID_BOLD = 96;         // Font.Bold
inline constexpr DISPID DISPID_CELLS = 238;       // Worksheet.Cells
inline constexpr DISPID DISPID_COLOR = 99;        // Font.Color, Interior.Color
inline constexpr DISPID DISPID_COLUMN = 240;      // Range.Column
inline constexpr DISPID DISPID_COLUMNWIDTH = 242; // Range.ColumnWidth
inline constexpr DISPID DISPID_COLUMNS = 241;     // Range.Columns
inline constexpr DISPID DISPID_COPY = 551;        // Range.Copy
inline constexpr DISPID DISPID_COUNT = 118;       // Range.Count
inline constexpr DISPID DISPID_END = 500;         // Range.End
inline constexpr DISPID DISPID_FONT = 146;        // Range.Font
inline constexpr DISPID DISPID_FORMULA = 261;     // Range.Formula
inline constexpr DISPID DISPID_HEIGHT = 123;      // Range.Height
inline constexpr DISPID DISPID_INTERIOR = 129;    // Range.Interior
inline constexpr DISPID DISPID_ITEM = 170;        // Sheets.Item
inline constexpr DISPID DISPID_QUIT = 302;        // Application.Quit
inline constexpr DISPID DISPID_REPLACE = 226;     // Range.Replace
inline constexpr DISPID DISPID_ROW = 257;         // Range.Row
inline constexpr DISPID DISPID_ROWHEIGHT = 272;   // Range.RowHeight
inline constexpr DISPID DISPID_ROWS = 258;        // Worksheet.Rows, Range.Rows
inline constexpr DISPID DISPID_SAVE = 283;        // Workbook.Save
inline constexpr DISPID DISPID_SAVEAS = 1925;     // Workbook.SaveAs
inline constexpr DISPID DISPID_SELECT = 235;      // Range.Select
inline constexpr DISPID DISPID_SHEETS = 485;      // Workbook.Sheets
inline constexpr DISPID DISPID_SIZE = 104;        // Font.Size
inline constexpr DISPID DISPID_TEXT = 138;        // Range.Text
inline constexpr DISPID DISPID_VALUE = 6;         // Range.Value
inline constexpr DISPID DISPID_VISIBLE = 558;     // Application.Visible
inline constexpr DISPID DISPID_WIDTH = 122;       // Range.Width
inline constexpr DISPID DISPID_WORKBOOKS = 572;   // Application.Workbooks

} // namespace ExcelUtilities
