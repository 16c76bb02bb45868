#include "Source/ExcelUtilities/Sheets.h"

#include "Source/ExcelUtilities/DispIds.h"
#include "Source/ExcelUtilities/Sheet.h"

using namespace ExcelUtilities;

TSheet* TSheets::Sheet(const OleVariant& Index)
{
    quillmark::ole::ComPtr<IDispatch> sheet;
    GetProperty(DISPID_ITEM, Index, sheet); // the index parameter is the wrapper's own copy
    return CreateOwned<TSheet>(*this, sheet.Get());
}
