/*
 * Forwards saving and sheet access to the automation object by dispatch id, passing arguments as
 * variants.
 */
#include "Source/ExcelUtilities/WorkBook.h"

#include "Source/ExcelUtilities/DispIds.h"
#include "Source/ExcelUtilities/Sheets.h"

using namespace ExcelUtilities;

void TWorkBook::Save() { CallProcedure(DISPID_SAVE); }

void TWorkBook::SaveAs(const std::string& aFileName)
{
    std::vector<OleVariant> arguments;
    arguments.push_back(OleVariant::FromString(aFileName));
    CallProcedure(DISPID_SAVEAS, std::move(arguments));
}

TSheets* TWorkBook::Sheets()
{
    // Holds the fetched interface until the wrapper has been created from it; each call makes
    // another wrapper.
    quillmark::ole::ComPtr<IDispatch> sheets;
    GetProperty(DISPID_SHEETS, sheets);
    return CreateOwned<TSheets>(*this, sheets.Get());
}
