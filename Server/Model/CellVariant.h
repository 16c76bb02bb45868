#pragma once
// Cell values as they cross the automation boundary: numbers VT_R8, texts VT_BSTR, Booleans
// VT_BOOL, empty cells VT_EMPTY, error values VT_ERROR with the application's codes
// (0x800A0000 + 2000 + the error's file code: 0x800A07D7 for #DIV/0!).

#include "Platform/Ole/Ole.h"
#include "Server/Workbook/CellInput.h"
#include "Server/Workbook/WorkbookData.h"

#include <optional>

namespace wbs {

SCODE ErrorCode(CellError anError);
std::optional<CellError> ErrorFromCode(SCODE aCode);

void SetCellResult(quillmark::ole::UniqueVariant& aResult, const CellValue& aValue);

// What a cell holds after aValue is written to it, as typing it would; an object writes its
// default value. Nothing for a kind no cell can hold (an object without a default value, an
// array, an unknown error code).
std::optional<CellInput> InputFromVariant(const VARIANT& aValue);

} // namespace wbs
