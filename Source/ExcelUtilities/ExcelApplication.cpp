#include "Source/ExcelUtilities/ExcelApplication.h"

#include "Source/ExcelUtilities/DispIds.h"
#include "Source/ExcelUtilities/WorkBooks.h"

TExcelApplication::TExcelApplication(TComponent* AnOwner) : TDispServer(AnOwner)
{
    SetServerName(ExcelApplicationProgID);
}

TWorkBooks* TExcelApplication::GetWorkbooks()
{
    if (FWorkbooks == nullptr || !WorkbooksStillOwned()) {
        FWorkbooks = nullptr;
        quillmark::ole::ComPtr<IDispatch> workbooks;
        GetProperty(ExcelUtilities::DISPID_WORKBOOKS, workbooks);
        FWorkbooks = CreateOwned<TWorkBooks>(*this, workbooks.Get());
    }
    return FWorkbooks;
}

void TExcelApplication::ServerReleased()
{
    // The old wrapper stays owned (callers may still hold it) but is not handed out again.
    FWorkbooks = nullptr;
}

bool TExcelApplication::WorkbooksStillOwned() const
{
    // Compares addresses only: FWorkbooks may point to a component that no longer exists.
    for (int index = 0; index < GetComponentCount(); ++index) {
        if (dynamic_cast<TWorkBooks*>(GetComponent(index)) == FWorkbooks)
            return true;
    }
    return false;
}
