#include "Source/ExcelUtilities/WorkBooks.h"

#include "Source/ExcelUtilities/DispIds.h"
#include "Source/ExcelUtilities/WorkBook.h"

using namespace ExcelUtilities;

TWorkBook* TWorkBooks::Add()
{
    const quillmark::ole::ComPtr<IDispatch> workbook = CallFunctionDisp(DISPID_ADD);
    return CreateOwned<TWorkBook>(*this, workbook.Get());
}

TWorkBook* TWorkBooks::Open(const std::string& aFileName)
{
    // The spreadsheet's Workbooks.Add with a file name creates a workbook based on that file.
    std::vector<OleVariant> arguments;
    arguments.push_back(OleVariant::FromString(aFileName));
    const quillmark::ole::ComPtr<IDispatch> workbook = CallFunctionDisp(DISPID_ADD, std::move(arguments));
    return CreateOwned<TWorkBook>(*this, workbook.Get());
}
