#pragma once
// The base of the application's objects: each belongs to one application, and most to one
// workbook. Once the application has quit, or the workbook is closed, the object is
// disconnected and answers RPC_E_DISCONNECTED.

#include "Server/Com/DispatchObject.h"
#include "Server/Model/ApplicationState.h"
#include "Server/Model/WorkbookDocument.h"

#include <memory>
#include <utility>

namespace wbs {

class ModelObject : public com::DispatchObject {
protected:
    ModelObject(com::MemberTable aMembers, std::string_view aClassName,
                std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook = {})
        : DispatchObject(aMembers, aClassName), mApplication(std::move(anApplication)), mWorkbook(std::move(aWorkbook))
    {
    }

    bool IsDisconnected() const noexcept override
    {
        return mApplication->HasQuit() || (mWorkbook && mWorkbook->Closed());
    }

    std::shared_ptr<ApplicationState> mApplication;
    std::shared_ptr<WorkbookDocument> mWorkbook;
};

} // namespace wbs
