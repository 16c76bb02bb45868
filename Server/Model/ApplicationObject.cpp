#include "Server/Model/ApplicationObject.h"

#include "Server/Com/ExceptionInfo.h"
#include "Server/Com/InvokeError.h"
#include "Server/Com/ResultValue.h"
#include "Server/Model/DispIds.h"
#include "Server/Model/WorkbooksObject.h"

namespace wbs {
namespace {

using com::kGet;
using com::kMethod;
using com::kPut;
using com::Member;
using quillmark::ole::UniqueVariant;

constexpr Member kApplicationMembers[] = {
    {"Visible", dispid::kVisible, kGet | kPut},
    {"Quit", dispid::kQuit, kMethod},
    {"Workbooks", dispid::kWorkbooks, kGet},
    {"Name", dispid::kName, kGet},
    {"DefaultFilePath", dispid::kDefaultFilePath, kGet | kPut},
    {"DisplayAlerts", dispid::kDisplayAlerts, kGet | kPut},
};

} // namespace

ApplicationObject::ApplicationObject()
    : ModelObject(kApplicationMembers, "Application", std::make_shared<ApplicationState>())
{
}

void ApplicationObject::Call(const Member& aMember, com::MemberAccess anAccess,
                             const com::InvokeArguments& anArguments, UniqueVariant& aResult)
{
    const bool put = anAccess == kPut;
    switch (aMember.id) {
    case dispid::kVisible:
        if (put)
            mApplication->visible = anArguments.NewBool();
        else
            com::SetBool(aResult, mApplication->visible);
        return;
    case dispid::kDisplayAlerts:
        if (put)
            mApplication->displayAlerts = anArguments.NewBool();
        else
            com::SetBool(aResult, mApplication->displayAlerts);
        return;
    case dispid::kDefaultFilePath:
        if (put) {
            std::string path = anArguments.NewText();
            if (path.empty())
                throw com::Refusal();
            mApplication->defaultFilePath = std::move(path);
        } else {
            com::SetText(aResult, mApplication->defaultFilePath);
        }
        return;
    case dispid::kQuit: return mApplication->Quit();
    case dispid::kWorkbooks: return com::SetObject(aResult, com::MakeObject<WorkbooksObject>(mApplication));
    case dispid::kName: return com::SetText(aResult, com::kServerName);
    default: throw com::DispatchFault(DISP_E_MEMBERNOTFOUND);
    }
}

} // namespace wbs
