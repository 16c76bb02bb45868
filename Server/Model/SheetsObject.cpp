/*
 * Answers automation calls on a workbook's sheet collection by turning names, 1-based positions
 * and Worksheet objects into the 0-based indices WorkbookDocument works with. Call dispatches on
 * the member's id; Item and PlaceArgument both resolve through FindSheet, and Add uses
 * PlaceArgument before it changes the workbook. Worksheet objects are made from a sheet's id
 * rather than its index, because indices shift when sheets are inserted, moved or deleted. The
 * collection keeps no list of its own: count and lookups read the shared workbook at each call.
 */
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
using quillmark::ole::UniqueVariant;

// The order matters: Add reads these as arguments 0 to 3.
constexpr std::string_view kAddParameters[] = {"Before", "After", "Count", "Type"};

constexpr Member kSheetsMembers[] = {
    {"_Default", dispid::kDefault, kGet, parameters::kIndex, 1},
    {"Application", dispid::kApplication, kGet},
    {"Parent", dispid::kParent, kGet},
    {"Item", dispid::kItem, kGet, parameters::kIndex, 1},
    {"Count", dispid::kCount, kGet},
    {"Add", dispid::kAdd, kMethod, kAddParameters},
    {"_NewEnum", dispid::kNewEnum, kGet | kMethod},
};

constexpr LONG kWorksheet = -4167; // xlWorksheet, the one kind of sheet here
constexpr LONG kMaxSheets = 255;

// A sheet by name or position; nothing for one that is not there.
std::optional<std::uint32_t> FindSheet(const WorkbookDocument& aWorkbook, const VARIANT& anIndex,
                                       const com::InvokeArguments& anArguments, UINT aParameter)
{
    // A string is matched as a name even when it holds digits, so "2" finds a sheet called 2, not
    // the second sheet.
    if (anIndex.vt == VT_BSTR)
        return aWorkbook.FindSheet(com::Utf8FromBstr(anIndex.bstrVal));
    const std::optional<LONG> position = com::AsLong(anIndex);
    if (!position)
        anArguments.Mismatch(aParameter);
    // The lower bound is tested first, since a negative position cast to unsigned would become
    // huge. With three sheets, 3 gives index 2, while 0 and 4 give nothing.
    if (*position >= 1 && static_cast<std::uint32_t>(*position) <= aWorkbook.SheetCount())
        return static_cast<std::uint32_t>(*position - 1);
    return std::nullopt;
}

} // namespace

SheetsObject::SheetsObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook,
                           std::string_view aClassName)
    : ModelObject(kSheetsMembers, aClassName, std::move(anApplication), std::move(aWorkbook))
{}

com::MemberTable SheetsObject::MemberList() { return kSheetsMembers; }

void SheetsObject::Call(const Member& aMember, com::MemberAccess, const com::InvokeArguments& anArguments,
                        UniqueVariant& aResult)
{
    switch (aMember.id) {
    case dispid::kApplication: return SetApplication(aResult);
    case dispid::kParent: return SetWorkbook(aResult);
    case dispid::kCount: return com::SetLong(aResult, static_cast<LONG>(mWorkbook->SheetCount()));
    case dispid::kAdd: return Add(anArguments, aResult);
    case dispid::kNewEnum: {
        std::vector<WorkbookDocument::SheetId> sheets; // the sheets as they are now, in order
        for (std::uint32_t sheet = 0; sheet < mWorkbook->SheetCount(); ++sheet)
            sheets.push_back(mWorkbook->IdOf(sheet));
        // The enumerator holds its own copies of the id list and the shared pointers, so it can
        // outlive this object, and sheets added during a loop do not join it.
        return com::SetEnumerator(
            aResult, sheets.size(),
            [application = mApplication, workbook = mWorkbook, sheets](std::uint64_t anIndex, UniqueVariant& anItem) {
                com::SetObject(anItem, com::MakeObject<WorksheetObject>(application, workbook, sheets[anIndex]));
            });
    }
    // Item and _Default, the two table entries without a case above, share this path.
    default:
        return com::SetObject(
            aResult, com::MakeObject<WorksheetObject>(mApplication, mWorkbook, mWorkbook->IdOf(Item(anArguments))));
    }
}

std::uint32_t SheetsObject::Item(const com::InvokeArguments& anArguments) const
{
    const UniqueVariant given = anArguments.RequiredValue(0);
    const std::optional<std::uint32_t> sheet = FindSheet(*mWorkbook, *given.Get(), anArguments, 0);
    if (!sheet)
        throw com::DispatchFault(DISP_E_BADINDEX);
    return *sheet;
}

std::optional<std::uint32_t> SheetsObject::PlaceArgument(const WorkbookDocument& aWorkbook,
                                                         const com::InvokeArguments& anArguments, UINT anIndex)
{
    const std::optional<VARIANT> given = anArguments.Optional(anIndex);
    if (!given)
        return std::nullopt;
    if (given->vt == VT_DISPATCH) {
        const WorksheetObject* sheet = Implementation<WorksheetObject>(*given);
        if (sheet == nullptr)
            anArguments.Mismatch(anIndex);
        // Compared by identity: an index taken from another workbook would point at an unrelated
        // sheet here.
        if (sheet->Workbook().get() != &aWorkbook)
            throw com::Refusal(); // a sheet of another workbook
        return sheet->SheetIndex();
    }
    const std::optional<std::uint32_t> sheet = FindSheet(aWorkbook, *given, anArguments, anIndex);
    if (!sheet)
        throw com::DispatchFault(DISP_E_BADINDEX);
    return sheet;
}

// Add(Before, After, Count, Type): Count new worksheets before the sheet Before names, after the
// one After names, or else before the active sheet; the last one made is active and answered.
void SheetsObject::Add(const com::InvokeArguments& anArguments, UniqueVariant& aResult)
{
    const std::optional<std::uint32_t> before = PlaceArgument(*mWorkbook, anArguments, 0);
    const std::optional<std::uint32_t> after = PlaceArgument(*mWorkbook, anArguments, 1);
    const LONG count = anArguments.OptionalLong(2).value_or(1);
    if (before && after)
        throw com::Refusal();
    // The sum is made in 64 bits so that a large Count cannot wrap past the limit. With 250
    // sheets, 5 more are accepted and 6 are refused.
    if (count < 1 || mWorkbook->SheetCount() + static_cast<std::uint64_t>(count) > kMaxSheets)
        throw com::Refusal();
    if (anArguments.OptionalLong(3).value_or(kWorksheet) != kWorksheet)
        throw com::Refusal(); // charts and macro sheets do not exist here
    // All checks are done by now, so a refused call inserts nothing. With three sheets, After
    // naming the third and Count 2, position starts at 3, the new sheets land at 3 and 4, and
    // added ends as 4.
    std::uint32_t position = before ? *before : after ? *after + 1 : mWorkbook->ActiveSheet();
    std::uint32_t added = position;
    for (LONG sheet = 0; sheet < count; ++sheet)
        added = mWorkbook->InsertSheet(position++, mWorkbook->NewSheetName());
    // InsertSheet keeps the formerly active sheet active, so the switch to the new one is made
    // here.
    mWorkbook->ActivateSheet(added);
    com::SetObject(aResult, com::MakeObject<WorksheetObject>(mApplication, mWorkbook, mWorkbook->IdOf(added)));
}

} // namespace wbs
