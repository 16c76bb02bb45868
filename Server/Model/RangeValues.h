#pragma once
// A range's values as Value, Value2 and Formula read and write them: one cell as one value,
// several as a 2-D array of VARIANTs indexed from 1 (rows first), and arrays written back.

#include "Platform/Ole/Ole.h"
#include "Server/Com/InvokeArguments.h"
#include "Server/Model/WorkbookDocument.h"
#include "Server/Workbook/CellArea.h"

#include <optional>

namespace wbs {

// Value: numbers in a date format read as dates (VT_DATE). Value2: as stored. Formula: the
// formulas as typed, constants as their text; FormulaR1C1 the same in R1C1 style.
enum class ValueKind { Value, Value2, Formula, FormulaR1C1 };

// The value of one cell, or the array of an area of several.
void ReadValues(WorkbookDocument& aWorkbook, std::uint32_t aSheet, const CellArea& anArea, ValueKind aKind,
                quillmark::ole::UniqueVariant& aResult);

// Writes the new value of a property write into the area. A single value goes into every cell;
// an array (1-D as one row, or 2-D) lands from the area's first cell, a row or column of one
// repeating across the area, cells past the array's end getting #N/A, as the application does.
// Dates get a date format where the cell had the General one. Nothing is written when an element
// cannot go into a cell (the call is refused as a type mismatch of the new value) or is a formula
// the workbook does not take (refused as the application refuses it).
//
// A single formula (A1 style) is the formula of anOrigin (by default the area's first cell) filled
// into every cell: relative references keep their distance, "=B1" written to A1:A3 is =B2 in A2 and
// =B3 in A3; one moved off the sheet is #REF!. So is an element of an array that repeats across the
// area, from the cell it first lands in. An R1C1 formula is read from each cell it lands in.
void WriteValues(WorkbookDocument& aWorkbook, std::uint32_t aSheet, const CellArea& anArea,
                 const com::InvokeArguments& anArguments, ValueKind aKind = ValueKind::Value,
                 std::optional<CellAddress> anOrigin = std::nullopt);

} // namespace wbs
