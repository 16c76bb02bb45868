/*
 * Gives access to the spreadsheet server through a fixed ProgID and one cached workbooks wrapper.
 * GetWorkbooks fills the cache on first use; ServerReleased and Notification both empty it, so the
 * next call reads the property again instead of returning a stale pointer.
 */
#include "Source/ExcelUtilities/ExcelApplication.h"

#include "Source/ExcelUtilities/DispIds.h"
#include "Source/ExcelUtilities/WorkBooks.h"

TExcelApplication::TExcelApplication(TComponent* AnOwner) : TDispServer(AnOwner)
{
    SetServerName(ExcelApplicationProgID);
}

TWorkBooks* TExcelApplication::GetWorkbooks()
{
    if (FWorkbooks == nullptr) {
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

void TExcelApplication::Notification(TComponent* AComponent, TOperation Operation) noexcept
{
    TDispServer::Notification(AComponent, Operation);
    // The pointer comparison leaves the cache alone when some other component is removed.
    if (Operation == TOperation::opRemove && AComponent == FWorkbooks)
        FWorkbooks = nullptr;
}
