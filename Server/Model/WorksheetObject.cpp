/*
 * Answers a client's calls on one worksheet and turns its Range arguments into range objects. The
 * object holds a sheet id rather than a position, and methods ask SheetIndex for the present
 * index, because adding, moving and deleting sheets shifts indexes. Call dispatches on the member
 * id; changes to sheets go to the WorkbookDocument, and what concerns the open workbooks goes to
 * ApplicationState. SheetRange stands outside the class, taking the workbook and sheet as
 * arguments. CopyOrMove is the delicate part, as it may touch two workbooks and depends on the
 * order of its steps.
 */
#include "Server/Model/WorksheetObject.h"

#include "Server/Com/InvokeError.h"
#include "Server/Com/ResultValue.h"
#include "Server/Model/CommentsObject.h"
#include "Server/Model/DispIds.h"
#include "Server/Model/NamesObject.h"
#include "Server/Model/Parameters.h"
#include "Server/Model/RangeObject.h"
#include "Server/Model/SheetsObject.h"
#include "Server/Model/WorkbookObject.h"
#include "Server/Workbook/CellReference.h"

#include <algorithm>

namespace wbs {
namespace {

using com::kGet;
using com::kMethod;
using com::kPut;
using com::Member;
using quillmark::ole::UniqueVariant;

// Accepted so that a client may pass it; Call treats Select as Activate and does not read it.
constexpr std::string_view kSelectParameters[] = {"Replace"};
// WorkbookObject::SaveAs reads the file name and format by position, 0 and 1, so these two must
// stay first, as in the workbook's own list. The rest may differ.
constexpr std::string_view kSaveAsParameters[] = {
    "Filename",     "FileFormat", "Password",     "WriteResPassword", "ReadOnlyRecommended",
    "CreateBackup", "AddToMru",   "TextCodepage", "TextVisualLayout", "Local"};

constexpr Member kWorksheetMembers[] = {
    {"Application", dispid::kApplication, kGet},
    {"Parent", dispid::kParent, kGet},
    {"Name", dispid::kName, kGet | kPut},
    {"Index", dispid::kIndex, kGet},
    {"Cells", dispid::kCells, kGet},
    {"Rows", dispid::kRows, kGet},
    {"Columns", dispid::kColumns, kGet},
    {"Range", dispid::kRange, kGet, parameters::kCorners, 1},
    {"UsedRange", dispid::kUsedRange, kGet},
    {"Activate", dispid::kActivate, kMethod},
    {"Select", dispid::kSelect, kMethod, kSelectParameters},
    {"Delete", dispid::kDelete, kMethod},
    {"Copy", dispid::kCopy, kMethod, parameters::kPlace},
    {"Move", dispid::kMove, kMethod, parameters::kPlace},
    {"SaveAs", dispid::kSheetSaveAs, kMethod, kSaveAsParameters, 1},
    {"Calculate", dispid::kCalculate, kMethod},
    {"Comments", dispid::kComments, kGet},
    {"Names", dispid::kNames, kGet},
};

// The area one Cell argument names, on the sheet: a reference text or a Range of that sheet.
std::vector<CellArea> CornerAreas(const WorkbookDocument& aWorkbook, WorkbookDocument::SheetId aSheet,
                                  const com::InvokeArguments& anArguments, UINT anIndex)
{
    const VARIANT given = anArguments.Required(anIndex);
    if (given.vt == VT_DISPATCH) {
        // Null when the object is not one of this server's ranges, which counts as an argument of
        // the wrong type.
        const RangeObject* range = ModelObject::Implementation<RangeObject>(given);
        if (range == nullptr)
            anArguments.Mismatch(anIndex);
        // Both must match: the same document object and the same sheet in it.
        if (range->Workbook().get() != &aWorkbook || range->SheetId() != aSheet)
            throw com::Refusal(); // a range of another sheet
        return range->Areas();
    }
    // One text may name several areas, as "A1:B2,D4" does, hence a list.
    const std::optional<std::vector<CellArea>> areas = ParseA1Areas(anArguments.RequiredText(anIndex));
    if (!areas)
        throw com::Refusal();
    return *areas;
}

// The smallest rectangle around all the areas: B2:C3 and E1 give B1:E3. The list must not be
// empty, as the first area is the starting value.
CellArea Spanning(const std::vector<CellArea>& anAreas)
{
    CellArea span = anAreas.front();
    for (const CellArea& area : anAreas) {
        span.firstRow = std::min(span.firstRow, area.firstRow);
        span.firstColumn = std::min(span.firstColumn, area.firstColumn);
        span.lastRow = std::max(span.lastRow, area.lastRow);
        span.lastColumn = std::max(span.lastColumn, area.lastColumn);
    }
    return span;
}

} // namespace

quillmark::ole::ComPtr<IDispatch> SheetRange(const std::shared_ptr<ApplicationState>& anApplication,
                                             const std::shared_ptr<WorkbookDocument>& aWorkbook,
                                             WorkbookDocument::SheetId aSheet, const com::InvokeArguments& anArguments)
{
    std::vector<CellArea> areas = CornerAreas(*aWorkbook, aSheet, anArguments, 0);
    // One argument keeps its areas apart, while two give a single rectangle around both. Their
    // order does not matter: "C3" and "A1" span A1:C3 just as "A1" and "C3" do.
    if (anArguments.Has(1)) {
        std::vector<CellArea> both = CornerAreas(*aWorkbook, aSheet, anArguments, 1);
        both.insert(both.end(), areas.begin(), areas.end());
        areas = {Spanning(both)};
    }
    return com::MakeObject<RangeObject>(anApplication, aWorkbook, aSheet, std::move(areas));
}

WorksheetObject::WorksheetObject(std::shared_ptr<ApplicationState> anApplication,
                                 std::shared_ptr<WorkbookDocument> aWorkbook, WorkbookDocument::SheetId aSheet)
    : ModelObject(kWorksheetMembers, "Worksheet", std::move(anApplication), std::move(aWorkbook), aSheet)
{}

com::MemberTable WorksheetObject::MemberList() { return kWorksheetMembers; }

void WorksheetObject::Call(const Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
                           UniqueVariant& aResult)
{
    // Good for this call only; the objects made below get the id from mSheet, which still names
    // the sheet after others have moved.
    const std::uint32_t sheet = SheetIndex();
    switch (aMember.id) {
    case dispid::kApplication: return SetApplication(aResult);
    case dispid::kParent: return SetWorkbook(aResult);
    case dispid::kName:
        if (anAccess == kPut)
            return Rename(anArguments);
        return com::SetText(aResult, mWorkbook->SheetName(sheet));
    // Clients count sheets from 1, the document from 0.
    case dispid::kIndex: return com::SetLong(aResult, static_cast<LONG>(sheet + 1));
    case dispid::kRange: return com::SetObject(aResult, SheetRange(mApplication, mWorkbook, *mSheet, anArguments));
    case dispid::kUsedRange: {
        // The rectangle of every cell with content or a format; A1 alone on an empty sheet.
        const CellArea used = mWorkbook->UsedArea(sheet).value_or(CellArea{});
        return com::SetObject(aResult, com::MakeObject<RangeObject>(mApplication, mWorkbook, *mSheet, used));
    }
    case dispid::kActivate:
    case dispid::kSelect: return Activate();
    case dispid::kDelete: return Delete(aResult);
    case dispid::kCopy:
    case dispid::kMove: return CopyOrMove(aMember.id == dispid::kMove, anArguments);
    // Saves the whole workbook, which then takes the new name and format. A text format writes the
    // active sheet, which need not be this one.
    case dispid::kSheetSaveAs: return WorkbookObject::SaveAs(*mWorkbook, anArguments);
    case dispid::kCalculate: return mWorkbook->CalculateSheet(sheet);
    case dispid::kComments:
        return com::SetObject(aResult, com::MakeObject<CommentsObject>(mApplication, mWorkbook, *mSheet));
    // Passing the sheet sets this list apart from the workbook's own Names, which is made without
    // one.
    case dispid::kNames: return com::SetObject(aResult, com::MakeObject<NamesObject>(mApplication, mWorkbook, mSheet));
    default: break;
    }
    // Cells, Rows and Columns are the whole sheet counted by cells, rows or columns; their
    // arguments go to its default member, Cells(2, 3) as Item(2, 3).
    com::SetObject(aResult, com::MakeObject<RangeObject>(mApplication, mWorkbook, *mSheet, CellArea::WholeSheet(),
                                                         CountingOf(aMember.id)));
}

void WorksheetObject::Rename(const com::InvokeArguments& anArguments)
{
    std::string name = anArguments.NewText();
    const std::uint32_t sheet = SheetIndex();
    // Checked before anything changes, so a refused name leaves the sheet as it was, and the
    // client gets the problem as the description.
    if (const std::optional<std::string> problem = mWorkbook->SheetNameProblem(sheet, name))
        throw com::Refusal(*problem);
    // The same name again does not reach the document. The comparison is exact, so a change of
    // case alone is still a rename.
    if (name != mWorkbook->SheetName(sheet))
        mWorkbook->RenameSheet(sheet, std::move(name));
}

void WorksheetObject::Activate()
{
    // Two levels: the sheet becomes the active one of its workbook, then the workbook the active
    // one of the application.
    mWorkbook->ActivateSheet(SheetIndex());
    mApplication->Activate(mWorkbook);
}

void WorksheetObject::Delete(UniqueVariant& aResult)
{
    // A workbook keeps at least one sheet, so the last one is refused before anything is touched.
    if (mWorkbook->SheetCount() == 1)
        throw com::Refusal("A workbook must contain at least one visible worksheet. To hide, delete, or move the "
                           "selected sheet(s), you must first insert a new sheet or unhide a sheet that is already "
                           "hidden.");
    // Nothing asks first here, whatever DisplayAlerts says.
    mWorkbook->DeleteSheet(SheetIndex());
    com::SetBool(aResult, true);
}

// Copy(Before, After) and Move(Before, After): into this workbook or the one Before or After
// names; with neither, into a new workbook holding only this sheet, which becomes active.
void WorksheetObject::CopyOrMove(bool aMove, const com::InvokeArguments& anArguments)
{
    const std::uint32_t sheet = SheetIndex();
    std::shared_ptr<WorkbookDocument> target = mWorkbook;
    // The index in the target where the sheet is to go; it stays empty while neither Before nor
    // After is given.
    std::optional<std::uint32_t> position;
    // place is 0 for Before and 1 for After, so adding it to the neighbour's index gives the
    // insertion point: beside the sheet at index 2, Before gives 2 and After gives 3.
    for (UINT place = 0; place < 2; ++place) {
        const std::optional<VARIANT> given = anArguments.Optional(place);
        if (!given)
            continue;
        if (position)
            throw com::Refusal(); // Before and After both
        // A worksheet object brings its own workbook along, which may be another one; any other
        // argument is looked up among this workbook's sheets.
        if (const WorksheetObject* other = Implementation<WorksheetObject>(*given)) {
            target = other->Workbook();
            position = other->SheetIndex() + place;
        } else {
            position = *SheetsObject::PlaceArgument(*mWorkbook, anArguments, place) + place;
        }
    }
    const bool newWorkbook = !position;
    // A move inside the workbook keeps the number of sheets, so a single sheet may still be moved
    // there.
    if (aMove && mWorkbook->SheetCount() == 1 && (newWorkbook || target != mWorkbook))
        throw com::Refusal(); // the workbook would be left without a sheet
    if (newWorkbook) {
        // The new workbook must start with exactly one sheet, since just one blank sheet is
        // removed below; the setting is put back right after.
        const std::int32_t sheets = std::exchange(mApplication->sheetsInNewWorkbook, 1);
        target = mApplication->AddBlankWorkbook();
        mApplication->sheetsInNewWorkbook = sheets;
        position = 0;
    }
    // Of A, B, C, moving A after C gives position 3, which becomes 2 once A is taken out: B, C, A.
    // Moving C before A stays at 0.
    if (aMove && target == mWorkbook) {
        // Before counts the sheets with the moved one in place; MoveSheet counts them without it.
        mWorkbook->MoveSheet(sheet, *position > sheet ? *position - 1 : *position);
        return;
    }
    // Between workbooks a move is a copy followed by a delete, so both cases run through here.
    const std::uint32_t copied = target->CopySheet(*mWorkbook, sheet, *position);
    if (newWorkbook) {
        // The copy went in at 0 and pushed the blank sheet to 1. Deleting it only now means the
        // workbook is never without a sheet, and frees its name for the rename that follows, which
        // would clash if both were called the same.
        target->DeleteSheet(1); // the blank sheet the new workbook came with
        target->RenameSheet(0, mWorkbook->SheetName(sheet));
        // Comes after the changes above, so the new workbook starts as saved, and a Close that
        // asks for saving writes nothing until it is changed.
        target->SetSaved(true);
    }
    target->ActivateSheet(newWorkbook ? 0 : copied);
    // The source goes last, as the copy and the rename above still read from it. After this the
    // object's id names a sheet that is gone.
    if (aMove)
        mWorkbook->DeleteSheet(SheetIndex());
    // The workbook that received the sheet becomes the active one, for a copy as well as for a
    // move.
    mApplication->Activate(target);
}

} // namespace wbs
