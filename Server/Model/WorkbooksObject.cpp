#include "Server/Model/WorkbooksObject.h"

#include "Server/Com/InvokeError.h"
#include "Server/Com/ResultValue.h"
#include "Server/Com/VariantCoercion.h"
#include "Server/Com/WideText.h"
#include "Server/Model/DispIds.h"
#include "Server/Model/WorkbookObject.h"
#include "Server/Model/WorkbookStorage.h"

#include <algorithm>
#include <cctype>

namespace wbs {
namespace {

using com::kGet;
using com::kMethod;
using com::Member;
using quillmark::ole::UniqueVariant;

constexpr Member kWorkbooksMembers[] = {
    {"_Default", dispid::kDefault, kGet},
    {"Item", dispid::kItem, kGet},
    {"Count", dispid::kCount, kGet},
    {"Add", dispid::kAdd, kMethod},
    {"Open", dispid::kOpen, kMethod},
    {"Close", dispid::kClose, kMethod},
};

// Open takes the file name and fourteen optional settings this server does not use.
constexpr UINT kOpenArguments = 15;

bool SameNameIgnoringCase(std::string_view aLeft, std::string_view aRight)
{
    return std::ranges::equal(aLeft, aRight, [](char aFirst, char aSecond) {
        return std::tolower(static_cast<unsigned char>(aFirst)) == std::tolower(static_cast<unsigned char>(aSecond));
    });
}

} // namespace

WorkbooksObject::WorkbooksObject(std::shared_ptr<ApplicationState> anApplication)
    : ModelObject(kWorkbooksMembers, "Workbooks", std::move(anApplication))
{
}

void WorkbooksObject::Call(const Member& aMember, com::MemberAccess, const com::InvokeArguments& anArguments,
                           UniqueVariant& aResult)
{
    std::shared_ptr<WorkbookDocument> workbook;
    switch (aMember.id) {
    case dispid::kCount:
        anArguments.ExpectAtMost(0);
        return com::SetLong(aResult, static_cast<LONG>(mApplication->Workbooks().size()));
    case dispid::kClose:
        anArguments.ExpectAtMost(0);
        while (!mApplication->Workbooks().empty())
            mApplication->CloseWorkbook(mApplication->Workbooks().front());
        return;
    case dispid::kAdd: workbook = Add(anArguments); break;
    case dispid::kOpen:
        anArguments.ExpectAtMost(kOpenArguments);
        workbook = mApplication->OpenWorkbook(anArguments.RequiredText(0));
        break;
    default: workbook = Item(anArguments); break;
    }
    com::SetObject(aResult, com::MakeObject<WorkbookObject>(mApplication, std::move(workbook)));
}

std::shared_ptr<WorkbookDocument> WorkbooksObject::Add(const com::InvokeArguments& anArguments)
{
    anArguments.ExpectAtMost(1);
    const std::optional<VARIANT> base = anArguments.Optional(0);
    // A number asks for a kind of sheet (a worksheet is the only kind here); a text names a file.
    if (!base || base->vt != VT_BSTR) {
        if (base && !com::AsDouble(*base))
            throw com::DispatchFault(DISP_E_TYPEMISMATCH, anArguments.SlotOf(0));
        return mApplication->AddBlankWorkbook();
    }
    return mApplication->AddWorkbookFromTemplate(com::Utf8FromBstr(base->bstrVal));
}

std::shared_ptr<WorkbookDocument> WorkbooksObject::Item(const com::InvokeArguments& anArguments) const
{
    anArguments.ExpectAtMost(1);
    const VARIANT index = anArguments.Required(0);
    const auto& workbooks = mApplication->Workbooks();
    if (index.vt == VT_BSTR) {
        const std::string name = com::Utf8FromBstr(index.bstrVal);
        for (const auto& workbook : workbooks)
            if (SameNameIgnoringCase(workbook->Name(), name) || SameNameIgnoringCase(StemOf(workbook->Name()), name))
                return workbook;
        throw com::DispatchFault(DISP_E_BADINDEX);
    }
    const std::optional<LONG> position = com::AsLong(index);
    if (!position)
        throw com::DispatchFault(DISP_E_TYPEMISMATCH, anArguments.SlotOf(0));
    if (*position < 1 || static_cast<std::size_t>(*position) > workbooks.size())
        throw com::DispatchFault(DISP_E_BADINDEX);
    return workbooks[static_cast<std::size_t>(*position - 1)];
}

} // namespace wbs
