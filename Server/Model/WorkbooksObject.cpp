/*
 * Answers a client's calls on the collection of open workbooks: counting, finding, enumerating,
 * adding, opening and closing them. Call picks the branch by member id; branches that yield a
 * workbook leave it in one local, wrapped in a WorkbookObject after the switch, while the others
 * return on their own. No list is held here: it is asked of the shared ApplicationState on each
 * call, so the answers follow what is open at that moment. Bad arguments leave as exceptions.
 */
#include "Server/Model/WorkbooksObject.h"

#include "Server/Com/InvokeError.h"
#include "Server/Com/ItemEnumerator.h"
#include "Server/Com/ResultValue.h"
#include "Server/Com/VariantCoercion.h"
#include "Server/Com/WideText.h"
#include "Server/Model/DispIds.h"
#include "Server/Model/Parameters.h"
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

constexpr std::string_view kAddParameters[] = {"Template"};
// The file name and fourteen settings this server accepts and does not need.
constexpr std::string_view kOpenParameters[] = {
    "Filename",   "UpdateLinks", "ReadOnly", "Format", "Password",  "WriteResPassword", "IgnoreReadOnlyRecommended",
    "Origin",     "Delimiter",   "Editable", "Notify", "Converter", "AddToMru",         "Local",
    "CorruptLoad"};

// Item and _Default have no case of their own in Call and meet in its default branch; a member
// added here without a case would be taken for Item too. _NewEnum answers both as a property and
// as a method, as clients ask for it either way.
constexpr Member kWorkbooksMembers[] = {
    {"_Default", dispid::kDefault, kGet, parameters::kIndex, 1},
    {"Application", dispid::kApplication, kGet},
    {"Parent", dispid::kParent, kGet},
    {"Item", dispid::kItem, kGet, parameters::kIndex, 1},
    {"Count", dispid::kCount, kGet},
    {"Add", dispid::kAdd, kMethod, kAddParameters},
    {"Open", dispid::kOpen, kMethod, kOpenParameters, 1},
    {"_Open", dispid::kOpenCompatible, kMethod, kOpenParameters, 1},
    {"Close", dispid::kClose, kMethod},
    {"_NewEnum", dispid::kNewEnum, kGet | kMethod},
};

// The kinds of sheet Add may ask a new workbook to hold; only worksheets exist here.
constexpr LONG kWorksheetTemplate = -4167; // xlWBATWorksheet

// Compares byte by byte, so a letter that UTF-8 writes in several bytes is not folded as a letter.
// The casts keep tolower away from negative values.
bool SameNameIgnoringCase(std::string_view aLeft, std::string_view aRight)
{
    return std::ranges::equal(aLeft, aRight, [](char aFirst, char aSecond) {
        return std::tolower(static_cast<unsigned char>(aFirst)) == std::tolower(static_cast<unsigned char>(aSecond));
    });
}

} // namespace

WorkbooksObject::WorkbooksObject(std::shared_ptr<ApplicationState> anApplication)
    : ModelObject(kWorkbooksMembers, "Workbooks", std::move(anApplication))
{}

com::MemberTable WorkbooksObject::MemberList() { return kWorkbooksMembers; }

void WorkbooksObject::Call(const Member& aMember, com::MemberAccess, const com::InvokeArguments& anArguments,
                           UniqueVariant& aResult)
{
    std::shared_ptr<WorkbookDocument> workbook;
    switch (aMember.id) {
    case dispid::kApplication:
    case dispid::kParent: return SetApplication(aResult);
    case dispid::kCount: return com::SetLong(aResult, static_cast<LONG>(mApplication->Workbooks().size()));
    case dispid::kClose:
        // Takes the front one anew each time instead of iterating, since closing changes the list.
        // The loop ends only because CloseWorkbook takes the workbook off it.
        while (!mApplication->Workbooks().empty())
            mApplication->CloseWorkbook(mApplication->Workbooks().front());
        return;
    case dispid::kNewEnum: {
        // The workbooks open now, in order; one closed on the way answers as closed.
        auto snapshot = mApplication->Workbooks();
        // The callback holds its own copies of the application pointer and the list, so it does
        // not depend on this object living on. Each WorkbookObject is made when its item is asked
        // for.
        return com::SetEnumerator(aResult, snapshot.size(),
                                  [application = mApplication, snapshot](std::uint64_t anIndex, UniqueVariant& anItem) {
                                      com::SetObject(anItem,
                                                     com::MakeObject<WorkbookObject>(application, snapshot[anIndex]));
                                  });
    }
    case dispid::kAdd: workbook = Add(anArguments); break;
    case dispid::kOpen:
    case dispid::kOpenCompatible: workbook = mApplication->OpenWorkbook(anArguments.RequiredText(0)); break;
    default: workbook = Item(anArguments); break;
    }
    com::SetObject(aResult, com::MakeObject<WorkbookObject>(mApplication, std::move(workbook)));
}

std::shared_ptr<WorkbookDocument> WorkbooksObject::Add(const com::InvokeArguments& anArguments)
{
    if (!anArguments.Has(0))
        return mApplication->AddBlankWorkbook();
    const quillmark::ole::UniqueVariant base = anArguments.RequiredValue(0);
    // A number asks for a kind of sheet, and a worksheet is the only kind here; a text names a file.
    if (base->vt == VT_BSTR)
        return mApplication->AddWorkbookFromTemplate(com::Utf8FromBstr(base->bstrVal));
    // Anything that converts to a number is accepted, not just a VT_I4. Reading *kind further down
    // relies on Mismatch throwing.
    const std::optional<LONG> kind = com::AsLong(*base.Get());
    if (!kind)
        anArguments.Mismatch(0);
    if (*kind != kWorksheetTemplate)
        throw com::Refusal();
    // A workbook of one worksheet, whatever SheetsInNewWorkbook says.
    const std::int32_t sheets = std::exchange(mApplication->sheetsInNewWorkbook, 1);
    std::shared_ptr<WorkbookDocument> workbook = mApplication->AddBlankWorkbook();
    // With the setting at 3, it is 1 during the call above and 3 again from here on, so later
    // blank workbooks are not affected.
    mApplication->sheetsInNewWorkbook = sheets;
    return workbook;
}

std::shared_ptr<WorkbookDocument> WorkbooksObject::Item(const com::InvokeArguments& anArguments) const
{
    const quillmark::ole::UniqueVariant given = anArguments.RequiredValue(0);
    const VARIANT& index = *given.Get();
    const auto& workbooks = mApplication->Workbooks();
    // A text is taken as a name and never as a position: "2" looks for a workbook called 2.
    if (index.vt == VT_BSTR) {
        const std::string name = com::Utf8FromBstr(index.bstrVal);
        // "Test.xls" is found by "test.xls" and by "test". With "a.xls" and "a.csv" both open, "a"
        // gives whichever comes first in the list.
        for (const auto& workbook : workbooks)
            if (SameNameIgnoringCase(workbook->Name(), name) || SameNameIgnoringCase(StemOf(workbook->Name()), name))
                return workbook;
        throw com::DispatchFault(DISP_E_BADINDEX);
    }
    const std::optional<LONG> position = com::AsLong(index);
    if (!position)
        throw com::DispatchFault(DISP_E_TYPEMISMATCH, anArguments.SlotOf(0));
    // Positions count from 1: with three workbooks, 3 gives element 2, while 0 and 4 are refused.
    // The test against 1 comes first so that a negative number is never cast to an unsigned one.
    if (*position < 1 || static_cast<std::size_t>(*position) > workbooks.size())
        throw com::DispatchFault(DISP_E_BADINDEX);
    return workbooks[static_cast<std::size_t>(*position - 1)];
}

} // namespace wbs
