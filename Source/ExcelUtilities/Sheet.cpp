/*
 * Fetches an IDispatch property of the sheet into a local ComPtr and hands the pointer to
 * CreateOwned, which makes a TRange belonging to this sheet.
 */
#include "Source/ExcelUtilities/Sheet.h"

#include "Source/ExcelUtilities/DispIds.h"
#include "Source/ExcelUtilities/Range.h"

using namespace ExcelUtilities;

TRange* TSheet::Cells(LONG RowIndex, LONG ColumnIndex)
{
    quillmark::ole::ComPtr<IDispatch> cell;
    GetProperty(DISPID_CELLS, RowIndex, ColumnIndex, cell);
    return CreateOwned<TRange>(*this, cell.Get());
}

TRange* TSheet::Rows()
{
    quillmark::ole::ComPtr<IDispatch> rows;
    GetProperty(DISPID_ROWS, rows);
    return CreateOwned<TRange>(*this, rows.Get());
}
