#include "Server/Model/WorkbookObject.h"

#include "Server/Com/InvokeError.h"
#include "Server/Com/ResultValue.h"
#include "Server/Model/DispIds.h"
#include "Server/Model/NamesObject.h"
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
constexpr std::string_view kSaveAsParameters[] = {
    "Filename",   "FileFormat",         "Password", "WriteResPassword", "ReadOnlyRecommended", "CreateBackup",
    "AccessMode", "ConflictResolution", "AddToMru", "TextCodepage",     "TextVisualLayout",    "Local"};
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
    {"FileFormat", dispid::kFileFormat, kGet},
    // The server's own, not the application's: what the file it was opened from held that the
    // server dropped, one line per kind ("dropped charts"); "" when nothing was.
    {"DroppedContent", dispid::kDroppedContent, kGet},
    {"Names", dispid::kNames, kGet},
};

constexpr UINT kFileName = 0;
constexpr UINT kFileFormat = 1;

// A text format holds one sheet, the active one.
void WriteFile(WorkbookDocument& aWorkbook, const std::string& aFullName, FileKind aKind, bool aCreateFolder = false)
{
    SaveWorkbookFile(aFullName, aWorkbook.DataForSaving(), aCreateFolder, aKind,
                     TextSheet{aWorkbook.ActiveSheet(), {}});
}

// Excel keeps the full name, with the format's extension added to a name given without one, and
// the format saved in for the saves after.
void SaveUnder(WorkbookDocument& aWorkbook, const std::string& aFileName, std::optional<LONG> aFileFormat)
{
    const FileKind kind = KindToSave(aFileName, aFileFormat, aWorkbook.Kind());
    const std::string fullName = FullFileName(aFileName, true, ExtensionOf(kind));
    WriteFile(aWorkbook, fullName, kind);
    aWorkbook.SetFile(fullName, FileNamePart(fullName));
    aWorkbook.SetKind(kind);
    aWorkbook.SetSaved(true);
}

std::string JoinedLines(const std::vector<std::string>& aLines)
{
    std::string text;
    for (const std::string& line : aLines)
        text += (text.empty() ? "" : "\n") + line;
    return text;
}

} // namespace

WorkbookObject::WorkbookObject(std::shared_ptr<ApplicationState> anApplication,
                               std::shared_ptr<WorkbookDocument> aWorkbook)
    : ModelObject(kWorkbookMembers, "Workbook", std::move(anApplication), std::move(aWorkbook))
{}

com::MemberTable WorkbookObject::MemberList() { return kWorkbookMembers; }

void WorkbookObject::Call(const Member& aMember, com::MemberAccess anAccess, const com::InvokeArguments& anArguments,
                          UniqueVariant& aResult)
{
    switch (aMember.id) {
    case dispid::kApplication:
    case dispid::kParent: return SetApplication(aResult);
    case dispid::kSheets:
    case dispid::kWorksheets:
        return com::SetObject(aResult,
                              com::MakeObject<SheetsObject>(mApplication, mWorkbook,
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
    case dispid::kFileFormat: return com::SetLong(aResult, FileFormatCode(mWorkbook->Kind()));
    case dispid::kDroppedContent: return com::SetText(aResult, JoinedLines(mWorkbook->Dropped().Lines()));
    case dispid::kNames: return com::SetObject(aResult, com::MakeObject<NamesObject>(mApplication, mWorkbook));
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
    const FileKind kind = KindToSave(fileName, std::nullopt, mWorkbook->Kind());
    WriteFile(*mWorkbook, FullFileName(fileName, true, ExtensionOf(kind)), kind);
}

void WorkbookObject::Save()
{
    if (!mWorkbook->FullName().empty()) {
        WriteFile(*mWorkbook, mWorkbook->FullName(), mWorkbook->Kind());
    } else {
        // A workbook never saved goes, under its own name, to the default folder. The user's
        // Documents folder exists on a real system, so it is made when missing; a folder the
        // client chose instead must exist.
        const std::string fileName = mWorkbook->Name() + std::string(ExtensionOf(mWorkbook->Kind()));
        const std::string fullName = JoinWindowsPath(mApplication->defaultFilePath, fileName);
        WriteFile(*mWorkbook, fullName, mWorkbook->Kind(), mApplication->defaultFilePath == DefaultFilePath());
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
