#include "Server/Model/SheetsObject.h"

#include "Server/Dispatch/InvokeError.h"
#include "Server/Dispatch/ResultValue.h"
#include "Server/Dispatch/VariantCoercion.h"
#include "Server/Dispatch/WideText.h"
#include "Server/Model/DispIds.h"
#include "Server/Model/WorksheetObject.h"

namespace wbs {
namespace {

using dispatch::kGet;
using dispatch::Member;

constexpr Member kSheetsMembers[] = {
    {"_Default", dispid::kDefault, kGet},
    {"Item", dispid::kItem, kGet},
    {"Count", dispid::kCount, kGet},
};

} // namespace

SheetsObject::SheetsObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook)
    : ModelObject(kSheetsMembers, "Sheets", std::move(anApplication), std::move(aWorkbook))
{
}

void SheetsObject::Call(const Member& aMember, dispatch::MemberAccess, const dispatch::InvokeArguments& anArguments,
                        quillmark::ole::UniqueVariant& aResult)
{
    if (aMember.id == dispid::kCount) {
        anArguments.ExpectAtMost(0);
        return dispatch::SetLong(aResult, static_cast<LONG>(mWorkbook->SheetCount()));
    }
    anArguments.ExpectAtMost(1);
    const VARIANT index = anArguments.Required(0);
    std::optional<std::uint32_t> sheet;
    if (index.vt == VT_BSTR) {
        sheet = mWorkbook->FindSheet(dispatch::Utf8FromBstr(index.bstrVal));
    } else if (const std::optional<LONG> position = dispatch::AsLong(index)) {
        if (*position >= 1 && static_cast<std::uint32_t>(*position) <= mWorkbook->SheetCount())
            sheet = static_cast<std::uint32_t>(*position - 1);
    } else {
        throw dispatch::DispatchFault(DISP_E_TYPEMISMATCH, anArguments.SlotOf(0));
    }
    if (!sheet)
        throw dispatch::DispatchFault(DISP_E_BADINDEX);
    dispatch::SetObject(aResult, dispatch::MakeObject<WorksheetObject>(mApplication, mWorkbook, *sheet));
}

} // namespace wbs
