#include "Server/Model/WorkbookObject.h"

#include "Server/Com/InvokeError.h"
#include "Server/Com/ResultValue.h"
#include "Server/Model/DispIds.h"
#include "Server/Model/SheetsObject.h"
#include "Server/Model/WorkbookStorage.h"
#include "Server/Model/WorksheetObject.h"

namespace wbs {
namespace {

using com::kGet;
using com::kMethod;
using com::kPut;
using com::Member;
using quillmark::ole::UniqueVariant;

// The file name and format, and ten settings this server accepts and does not need.
constexpr std::string_view kSaveAsParameters[] = {"Filename", "FileFormat", "Password", "WriteResPassword",
                                                  "ReadOnlyRecommended", "CreateBackup", "AccessMode",
                                                  "ConflictResolution", "AddToMru", "TextCodepage",
                                                  "TextVisualLayout", "Local"};
constexpr std::string_view kSaveCopyAsParameters[] = {"Filename"};
constexpr std::string_view kCloseParameters[] = {"SaveChanges", "Filename", "RouteWorkbook"};

constexpr Member kWorkbookMembers[] = {
    {"Application", dispid::kApplication, kGet},
    {"Parent", dispid::kParent, kGet},
    {"Name", dispid::kName, kGet},
    {"FullName", dispid::kFullName, kGet},
    {"Path", dispid::kPath, kGet},
    {"Saved", dispid::kSaved, kGet | kPut},
    {"Sheets", dispid::kSheets, kGet},
    {"Worksheets", dispid::kWorksheets, kGet},
    {"ActiveSheet", dispid::kActiveSheet, kGet},
    {"Activate", dispid::kActivate, kMethod},
    {"Save", dispid::kSave, kMethod},
    {"SaveAs", dispid::kSaveAs, kMethod, kSaveAsParameters, 1},
    {"SaveCopyAs", dispid::kSaveCopyAs, kMethod, kSaveCopyAsParameters, 1},
    {"Close", dispid::kClose, kMethod, kCloseParameters},
};

constexpr UINT kFileName = 0;
constexpr UINT kFileFormat = 1;

// Excel keeps the full name, with ".xls" added to a name given without an extension.
void SaveUnder(WorkbookDocument& aWorkbook, const std::string& aFileName, std::optional<LONG> aFileFormat)
{
    CheckSaveFormat(aFileName, aFileFormat);
    const std::string fullName = FullFileName(aFileName, true);
    SaveWorkbookFile(fullName, aWorkbook.DataForSaving());
    aWorkbook.SetFile(fullName, FileNamePart(fullName));
    aWorkbook.SetSaved(true);
}

} // namespace

WorkbookObject::WorkbookObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook)
    : ModelObject(kWorkbookMembers, "Workbook", std::move(anApplication), std::move(aWorkbook))
{
}

com::MemberTable WorkbookObject::MemberList()
{
    return kWorkbookMembers;
}

void WorkbookObject::Call(const Member& aMember, com::MemberAccess anAccess,
                          const com::InvokeArguments& anArguments, UniqueVariant& aResult)
{
    switch (aMember.id) {
    case dispid::kApplication:
    case dispid::kParent: return SetApplication(aResult);
    case dispid::kSheets:
    case dispid::kWorksheets:
        return com::SetObject(aResult, com::MakeObject<SheetsObject>(mApplication, mWorkbook,
                                                                     aMember.id == dispid::kSheets ? "Sheets" : "Worksheets"));
    case dispid::kActiveSheet:
        return com::SetObject(aResult, com::MakeObject<WorksheetObject>(mApplication, mWorkbook,
                                                                        mWorkbook->IdOf(mWorkbook->ActiveSheet())));
    case dispid::kActivate: return mApplication->Activate(mWorkbook);
    case dispid::kSaveAs: return SaveAs(*mWorkbook, anArguments);
    case dispid::kSaveCopyAs: return SaveCopyAs(anArguments);
    case dispid::kClose: return Close(anArguments);
    case dispid::kSave: return Save();
    case dispid::kName: return com::SetText(aResult, mWorkbook->Name());
    case dispid::kFullName:
        return com::SetText(aResult, mWorkbook->FullName().empty() ? mWorkbook->Name() : mWorkbook->FullName());
    case dispid::kPath: return com::SetText(aResult, FolderPart(mWorkbook->FullName()));
    case dispid::kSaved:
        if (anAccess == kPut)
            return mWorkbook->SetSaved(anArguments.NewBool());
        return com::SetBool(aResult, mWorkbook->Saved());
    default: throw com::DispatchFault(DISP_E_MEMBERNOTFOUND);
    }
}

void WorkbookObject::SaveAs(WorkbookDocument& aWorkbook, const com::InvokeArguments& anArguments)
{
    SaveUnder(aWorkbook, anArguments.RequiredText(kFileName), anArguments.OptionalLong(kFileFormat));
}

// A copy of the workbook in a file; the workbook keeps its own name, file and saved state.
void WorkbookObject::SaveCopyAs(const com::InvokeArguments& anArguments)
{
    const std::string fileName = anArguments.RequiredText(kFileName);
    CheckSaveFormat(fileName, std::nullopt);
    SaveWorkbookFile(FullFileName(fileName, true), mWorkbook->DataForSaving());
}

void WorkbookObject::Save()
{
    if (!mWorkbook->FullName().empty()) {
        SaveWorkbookFile(mWorkbook->FullName(), mWorkbook->DataForSaving());
    } else {
        // A workbook never saved goes, under its own name, to the default folder. The user's
        // Documents folder exists on a real system, so it is made when missing; a folder the
        // client chose instead must exist.
        const std::string fileName = mWorkbook->Name() + ".xls";
        const std::string fullName = JoinWindowsPath(mApplication->defaultFilePath, fileName);
        SaveWorkbookFile(fullName, mWorkbook->DataForSaving(), mApplication->defaultFilePath == DefaultFilePath());
        mWorkbook->SetFile(fullName, fileName);
    }
    mWorkbook->SetSaved(true);
}

// Close(SaveChanges, Filename): changes are saved only when asked for; without SaveChanges they
// are dropped, as the application does when it may not ask (there is no one to ask here).
void WorkbookObject::Close(const com::InvokeArguments& anArguments)
{
    const std::optional<bool> saveChanges = anArguments.OptionalBool(0);
    const std::optional<std::string> fileName = anArguments.OptionalText(1);
    if (saveChanges.value_or(false) && !mWorkbook->Saved()) {
        if (fileName && !fileName->empty())
            SaveUnder(*mWorkbook, *fileName, std::nullopt);
        else
            Save();
    }
    mApplication->CloseWorkbook(mWorkbook);
}

} // namespace wbs
