/*
 * Answers the members of the root object by dispatch id. A request reaches Call, which first
 * offers it to Setting; what Setting does not handle goes through a switch that builds a result
 * object, fills in a plain value or runs an action. Settings, open workbooks and the active
 * workbook live in a shared ApplicationState, which is passed on to the objects created here, so
 * they work on the same application. Sheet shortcuts resolve the active workbook and sheet anew at
 * each request and refuse when no workbook is open.
 */
#include "Server/Model/ApplicationObject.h"

#include "Server/Com/ExceptionInfo.h"
#include "Server/Com/InvokeError.h"
#include "Server/Com/ResultValue.h"
#include "Server/Model/DispIds.h"
#include "Server/Model/NamesObject.h"
#include "Server/Model/Parameters.h"
#include "Server/Model/RangeObject.h"
#include "Server/Model/SheetsObject.h"
#include "Server/Model/WorkbookObject.h"
#include "Server/Model/WorkbooksObject.h"
#include "Server/Model/WorksheetObject.h"

namespace wbs {
namespace {

using com::kGet;
using com::kMethod;
using com::kPut;
using com::Member;
using quillmark::ole::UniqueVariant;

// Each row ties a name to a dispatch id and the kinds of access it allows. A new row also needs a
// case in Setting or Call, otherwise the request ends in the member-not-found fault at the end of
// Call.
constexpr Member kApplicationMembers[] = {
    {"_Default", dispid::kDefault, kGet},
    {"Application", dispid::kApplication, kGet},
    {"Parent", dispid::kParent, kGet},
    {"Name", dispid::kName, kGet},
    {"Version", dispid::kVersion, kGet},
    {"Visible", dispid::kVisible, kGet | kPut},
    {"Quit", dispid::kQuit, kMethod},
    {"Workbooks", dispid::kWorkbooks, kGet},
    {"ActiveWorkbook", dispid::kActiveWorkbook, kGet},
    {"ActiveSheet", dispid::kActiveSheet, kGet},
    {"ActiveCell", dispid::kActiveCell, kGet},
    {"Selection", dispid::kSelection, kGet},
    {"Worksheets", dispid::kWorksheets, kGet},
    {"Sheets", dispid::kSheets, kGet},
    {"Cells", dispid::kCells, kGet},
    {"Range", dispid::kRange, kGet, parameters::kCorners, 1},
    {"Rows", dispid::kRows, kGet},
    {"Columns", dispid::kColumns, kGet},
    {"Calculate", dispid::kCalculate, kMethod},
    {"CalculateFull", dispid::kCalculateFull, kMethod},
    {"Calculation", dispid::kCalculation, kGet | kPut},
    {"ScreenUpdating", dispid::kScreenUpdating, kGet | kPut},
    {"EnableEvents", dispid::kEnableEvents, kGet | kPut},
    {"DisplayAlerts", dispid::kDisplayAlerts, kGet | kPut},
    {"SheetsInNewWorkbook", dispid::kSheetsInNewWorkbook, kGet | kPut},
    {"DefaultFilePath", dispid::kDefaultFilePath, kGet | kPut},
    {"UserName", dispid::kUserName, kGet | kPut},
    {"Names", dispid::kNames, kGet},
};

// The Excel 2003 answer: scripts choose the Excel 97-2003 formats (.xls) that the server writes.
constexpr std::string_view kVersion = "11.0";

constexpr LONG kCalculationAutomatic = -4105;
// Has to equal ApplicationState::kCalculationManual: the value accepted here is stored there and
// compared with that constant to decide whether workbooks hold back calculation.
constexpr LONG kCalculationManual = -4135;
constexpr LONG kCalculationSemiautomatic = 2;
constexpr LONG kMaxSheetsInNewWorkbook = 255;

// Serves both directions of a boolean setting. The setting comes by reference, so a put changes
// the shared state directly and leaves the result untouched.
void Flag(bool& aSetting, com::MemberAccess anAccess, const com::InvokeArguments& anArguments, UniqueVariant& aResult)
{
    if (anAccess == kPut)
        aSetting = anArguments.NewBool();
    else
        com::SetBool(aResult, aSetting);
}

} // namespace

// Delegates with a fresh state, so an object made this way shares no workbooks or settings with
// another application.
ApplicationObject::ApplicationObject() : ApplicationObject(std::make_shared<ApplicationState>()) {}

// Joins an existing state instead of creating one: a setting changed through this object is seen
// through every other object holding the same state.
ApplicationObject::ApplicationObject(std::shared_ptr<ApplicationState> anApplication)
    : ModelObject(kApplicationMembers, "Application", std::move(anApplication))
{}

com::MemberTable ApplicationObject::MemberList() { return kApplicationMembers; }

// Used by members that make no sense without a workbook. Throwing here means their callers never
// hold a null pointer; ActiveWorkbook and ActiveSheet bypass it because they answer an empty
// object instead.
std::shared_ptr<WorkbookDocument> ApplicationObject::Active() const
{
    std::shared_ptr<WorkbookDocument> workbook = mApplication->ActiveWorkbook();
    if (!workbook)
        throw com::Refusal(); // "Unable to get the Cells property of the Application class"
    return workbook;
}

void ApplicationObject::Call(const Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
                             UniqueVariant& aResult)
{
    // Settings go first because they alone need to tell a put from a get. The switch below ignores
    // the access and treats what arrives as a read or a method call.
    if (Setting(aMember, anAccess, anArguments, aResult))
        return;
    // Pairs the workbook with the id of its active sheet, because the objects made below are given
    // an id while the workbook's own queries take what ActiveSheet returns. It is a lambda so that
    // the refusal for a missing workbook is raised only by the cases that call it.
    const auto activeSheet = [this] {
        const std::shared_ptr<WorkbookDocument> workbook = Active();
        return std::make_pair(workbook, workbook->IdOf(workbook->ActiveSheet()));
    };
    switch (aMember.id) {
    case dispid::kDefault:
    case dispid::kName: return com::SetText(aResult, com::kServerName);
    case dispid::kVersion: return com::SetText(aResult, kVersion);
    case dispid::kApplication:
    case dispid::kParent: return SetApplication(aResult);
    case dispid::kQuit: return mApplication->Quit();
    case dispid::kCalculate:
    // Both members share one path; the comparison yields true for CalculateFull and false for
    // Calculate.
    case dispid::kCalculateFull: return mApplication->CalculateAll(aMember.id == dispid::kCalculateFull);
    case dispid::kWorkbooks: return com::SetObject(aResult, com::MakeObject<WorkbooksObject>(mApplication));
    case dispid::kActiveWorkbook: {
        // Nothing when no workbook is open, as the application answers.
        const std::shared_ptr<WorkbookDocument> workbook = mApplication->ActiveWorkbook();
        return com::SetObject(aResult, workbook ? com::MakeObject<WorkbookObject>(mApplication, workbook) : nullptr);
    }
    case dispid::kActiveSheet: {
        const std::shared_ptr<WorkbookDocument> workbook = mApplication->ActiveWorkbook();
        return com::SetObject(aResult, workbook ? com::MakeObject<WorksheetObject>(
                                                      mApplication, workbook, workbook->IdOf(workbook->ActiveSheet()))
                                                : nullptr);
    }
    // Both names produce the same kind of collection over the active workbook; only the name
    // handed to it differs.
    case dispid::kWorksheets:
    case dispid::kSheets:
        return com::SetObject(aResult,
                              com::MakeObject<SheetsObject>(mApplication, Active(),
                                                            aMember.id == dispid::kSheets ? "Sheets" : "Worksheets"));
    case dispid::kActiveCell: {
        const auto [workbook, sheet] = activeSheet();
        // The active cell becomes an area of one cell, so ActiveCell answers a range object just
        // as Selection does.
        const CellAddress cell = workbook->ActiveCell(workbook->ActiveSheet());
        return com::SetObject(aResult, com::MakeObject<RangeObject>(mApplication, workbook, sheet,
                                                                    CellArea::Single(cell.row, cell.column)));
    }
    case dispid::kSelection: {
        const auto [workbook, sheet] = activeSheet();
        return com::SetObject(aResult, com::MakeObject<RangeObject>(mApplication, workbook, sheet,
                                                                    workbook->Selection(workbook->ActiveSheet())));
    }
    // All three cover the whole sheet. What sets them apart is the counting that CountingOf
    // derives from the member id.
    case dispid::kCells:
    case dispid::kRows:
    case dispid::kColumns: {
        const auto [workbook, sheet] = activeSheet();
        return com::SetObject(aResult, com::MakeObject<RangeObject>(mApplication, workbook, sheet,
                                                                    CellArea::WholeSheet(), CountingOf(aMember.id)));
    }
    case dispid::kRange: {
        const auto [workbook, sheet] = activeSheet();
        return com::SetObject(aResult, SheetRange(mApplication, workbook, sheet, anArguments));
    }
    case dispid::kNames: return com::SetObject(aResult, com::MakeObject<NamesObject>(mApplication, Active()));
    // Reached by an id that neither Setting nor a case above handles.
    default: throw com::DispatchFault(DISP_E_MEMBERNOTFOUND);
    }
}

// The settings a client writes and reads back; false for any other member.
bool ApplicationObject::Setting(const Member& aMember, com::MemberAccess anAccess,
                                const com::InvokeArguments& anArguments, UniqueVariant& aResult)
{
    // Anything other than a put is answered as a read.
    const bool put = anAccess == kPut;
    switch (aMember.id) {
    case dispid::kVisible: Flag(mApplication->visible, anAccess, anArguments, aResult); return true;
    case dispid::kDisplayAlerts: Flag(mApplication->displayAlerts, anAccess, anArguments, aResult); return true;
    case dispid::kScreenUpdating: Flag(mApplication->screenUpdating, anAccess, anArguments, aResult); return true;
    case dispid::kEnableEvents: Flag(mApplication->enableEvents, anAccess, anArguments, aResult); return true;
    case dispid::kCalculation:
        if (!put) {
            com::SetLong(aResult, mApplication->calculation);
        } else {
            const LONG mode = anArguments.NewLong();
            // Only -4105, -4135 and 2 pass. The check comes before the state is touched, so a
            // refused value leaves the earlier mode in force.
            if (mode != kCalculationAutomatic && mode != kCalculationManual && mode != kCalculationSemiautomatic)
                throw com::Refusal();
            // Goes through SetCalculation rather than assigning the field, because each open
            // workbook carries its own manual flag that has to change along with it.
            mApplication->SetCalculation(mode);
        }
        return true;
    case dispid::kSheetsInNewWorkbook:
        if (!put) {
            com::SetLong(aResult, mApplication->sheetsInNewWorkbook);
        } else {
            const LONG count = anArguments.NewLong();
            // Accepts 1 to 255: 0 and 256 are both refused and the earlier count stays.
            // AddBlankWorkbook relies on the lower bound, since it begins with one sheet and only
            // adds to it.
            if (count < 1 || count > kMaxSheetsInNewWorkbook)
                throw com::Refusal();
            mApplication->sheetsInNewWorkbook = count;
        }
        return true;
    case dispid::kUserName:
        if (put)
            mApplication->userName = anArguments.NewText();
        else
            com::SetText(aResult, mApplication->userName);
        return true;
    case dispid::kDefaultFilePath:
        if (put) {
            std::string path = anArguments.NewText();
            // An empty path is refused before the assignment, so the previous folder survives.
            // UserName above has no such check and takes an empty text.
            if (path.empty())
                throw com::Refusal();
            mApplication->defaultFilePath = std::move(path);
        } else {
            com::SetText(aResult, mApplication->defaultFilePath);
        }
        return true;
    default: return false;
    }
}

} // namespace wbs
