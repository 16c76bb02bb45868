#include "Server/Model/SheetsObject.h"

#include "Server/Com/InvokeError.h"
#include "Server/Com/ItemEnumerator.h"
#include "Server/Com/ResultValue.h"
#include "Server/Com/VariantCoercion.h"
#include "Server/Com/WideText.h"
#include "Server/Model/DispIds.h"
#include "Server/Model/Parameters.h"
#include "Server/Model/WorksheetObject.h"

namespace wbs {
namespace {

using com::kGet;
using com::kMethod;
using com::Member;

constexpr Member kSheetsMembers[] = {
    {"_Default", dispid::kDefault, kGet, parameters::kIndex, 1},
    {"Item", dispid::kItem, kGet, parameters::kIndex, 1},
    {"Count", dispid::kCount, kGet},
    {"_NewEnum", dispid::kNewEnum, kGet | kMethod},
};

} // namespace

SheetsObject::SheetsObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook)
    : ModelObject(kSheetsMembers, "Sheets", std::move(anApplication), std::move(aWorkbook))
{
}

void SheetsObject::Call(const Member& aMember, com::MemberAccess, const com::InvokeArguments& anArguments,
                        quillmark::ole::UniqueVariant& aResult)
{
    if (aMember.id == dispid::kCount)
        return com::SetLong(aResult, static_cast<LONG>(mWorkbook->SheetCount()));
    if (aMember.id == dispid::kNewEnum) {
        return com::SetEnumerator(aResult, mWorkbook->SheetCount(),
                                  [application = mApplication, workbook = mWorkbook](std::uint64_t anIndex,
                                                                                     quillmark::ole::UniqueVariant& anItem) {
                                      com::SetObject(anItem, com::MakeObject<WorksheetObject>(
                                                                 application, workbook, static_cast<std::uint32_t>(anIndex)));
                                  });
    }
    const quillmark::ole::UniqueVariant given = anArguments.RequiredValue(0);
    const VARIANT& index = *given.Get();
    std::optional<std::uint32_t> sheet;
    if (index.vt == VT_BSTR) {
        sheet = mWorkbook->FindSheet(com::Utf8FromBstr(index.bstrVal));
    } else if (const std::optional<LONG> position = com::AsLong(index)) {
        if (*position >= 1 && static_cast<std::uint32_t>(*position) <= mWorkbook->SheetCount())
            sheet = static_cast<std::uint32_t>(*position - 1);
    } else {
        throw com::DispatchFault(DISP_E_TYPEMISMATCH, anArguments.SlotOf(0));
    }
    if (!sheet)
        throw com::DispatchFault(DISP_E_BADINDEX);
    com::SetObject(aResult, com::MakeObject<WorksheetObject>(mApplication, mWorkbook, *sheet));
}

} // namespace wbs
