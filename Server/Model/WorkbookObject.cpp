#include "Server/Model/WorkbookObject.h"

#include "Server/Com/InvokeError.h"
#include "Server/Com/ResultValue.h"
#include "Server/Model/DispIds.h"
#include "Server/Model/SheetsObject.h"
#include "Server/Model/WorkbookStorage.h"

namespace wbs {
namespace {

using com::kGet;
using com::kMethod;
using com::kPut;
using com::Member;
using quillmark::ole::UniqueVariant;

// The file name and eleven settings this server accepts and does not need.
constexpr std::string_view kSaveAsParameters[] = {"Filename", "FileFormat", "Password", "WriteResPassword",
                                                  "ReadOnlyRecommended", "CreateBackup", "AccessMode",
                                                  "ConflictResolution", "AddToMru", "TextCodepage",
                                                  "TextVisualLayout", "Local"};
constexpr std::string_view kCloseParameters[] = {"SaveChanges", "Filename", "RouteWorkbook"};

constexpr Member kWorkbookMembers[] = {
    {"Sheets", dispid::kSheets, kGet},
    {"Worksheets", dispid::kWorksheets, kGet},
    {"Save", dispid::kSave, kMethod},
    {"SaveAs", dispid::kSaveAs, kMethod, kSaveAsParameters, 1},
    {"Close", dispid::kClose, kMethod, kCloseParameters},
    {"Name", dispid::kName, kGet},
    {"FullName", dispid::kFullName, kGet},
    {"Path", dispid::kPath, kGet},
    {"Saved", dispid::kSaved, kGet | kPut},
};

} // namespace

WorkbookObject::WorkbookObject(std::shared_ptr<ApplicationState> anApplication, std::shared_ptr<WorkbookDocument> aWorkbook)
    : ModelObject(kWorkbookMembers, "Workbook", std::move(anApplication), std::move(aWorkbook))
{
}

void WorkbookObject::Call(const Member& aMember, com::MemberAccess anAccess,
                          const com::InvokeArguments& anArguments, UniqueVariant& aResult)
{
    switch (aMember.id) {
    case dispid::kSaveAs:
        return SaveAs(anArguments.RequiredText(0));
    case dispid::kClose: return Close(anArguments);
    default: break;
    }
    switch (aMember.id) {
    case dispid::kSheets:
    case dispid::kWorksheets:
        return com::SetObject(aResult, com::MakeObject<SheetsObject>(mApplication, mWorkbook));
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

void WorkbookObject::SaveAs(const std::string& aFileName)
{
    // Excel keeps the full name, with ".xls" added to a name given without an extension.
    const std::string fullName = FullFileName(aFileName, true);
    SaveWorkbookFile(fullName, mWorkbook->DataForSaving());
    mWorkbook->SetFile(fullName, FileNamePart(fullName));
    mWorkbook->SetSaved(true);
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

void WorkbookObject::Close(const com::InvokeArguments& anArguments)
{
    const std::optional<bool> saveChanges = anArguments.OptionalBool(0);
    const std::optional<std::string> fileName = anArguments.OptionalText(1);
    if (saveChanges.value_or(false)) {
        if (fileName && !fileName->empty())
            SaveAs(*fileName);
        else
            Save();
    }
    mApplication->CloseWorkbook(mWorkbook);
}

} // namespace wbs
