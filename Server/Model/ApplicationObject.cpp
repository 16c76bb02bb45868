#include "Server/Model/ApplicationObject.h"

#include "Server/Dispatch/ExceptionInfo.h"
#include "Server/Dispatch/InvokeError.h"
#include "Server/Dispatch/ResultValue.h"
#include "Server/Model/DispIds.h"
#include "Server/Model/WorkbooksObject.h"

namespace wbs {
namespace {

using dispatch::kGet;
using dispatch::kMethod;
using dispatch::kPut;
using dispatch::Member;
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

void ApplicationObject::Call(const Member& aMember, dispatch::MemberAccess anAccess,
                             const dispatch::InvokeArguments& anArguments, UniqueVariant& aResult)
{
    anArguments.ExpectAtMost(0);
    const bool put = anAccess == kPut;
    switch (aMember.id) {
    case dispid::kVisible:
        if (put)
            mApplication->visible = anArguments.NewBool();
        else
            dispatch::SetBool(aResult, mApplication->visible);
        return;
    case dispid::kDisplayAlerts:
        if (put)
            mApplication->displayAlerts = anArguments.NewBool();
        else
            dispatch::SetBool(aResult, mApplication->displayAlerts);
        return;
    case dispid::kDefaultFilePath:
        if (put) {
            std::string path = anArguments.NewText();
            if (path.empty())
                throw dispatch::Refusal();
            mApplication->defaultFilePath = std::move(path);
        } else {
            dispatch::SetText(aResult, mApplication->defaultFilePath);
        }
        return;
    case dispid::kQuit: return mApplication->Quit();
    case dispid::kWorkbooks: return dispatch::SetObject(aResult, dispatch::MakeObject<WorkbooksObject>(mApplication));
    case dispid::kName: return dispatch::SetText(aResult, dispatch::kServerName);
    default: throw dispatch::DispatchFault(DISP_E_MEMBERNOTFOUND);
    }
}

} // namespace wbs
