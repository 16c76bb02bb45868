/*
 * Keeps the list of open workbooks, the active one and the settings that apply to them all. Blank,
 * template and opened workbooks are built differently but all enter through Adopt, which gives
 * them the current calculation mode, appends them and makes them active. The list therefore stays
 * in the order of opening, which CloseWorkbook uses to choose the next active workbook.
 */
#include "Server/Model/ApplicationState.h"

#include "Server/Model/WorkbookStorage.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace wbs {
namespace {

// One line per kind of content the file held and the workbook does not keep, on standard error,
// as the application would warn in a message box.
void ReportDropped(std::string_view aFileName, const DroppedContent& aDropped)
{
    // The name is a view without a guaranteed terminating zero, hence the explicit length in the
    // format.
    for (const std::string& line : aDropped.Lines())
        std::fprintf(stderr, "WorkbookServer: %.*s: %s\n", static_cast<int>(aFileName.size()), aFileName.data(),
                     line.c_str());
}

// The user the server runs for, as the application takes the name its user registered. Only
// an ASCII name is taken: the environment's code page is not known here.
std::string LoginName()
{
    // The first variable that is set, not empty and wholly printable ASCII (0x20 to 0x7E) wins;
    // one that fails is skipped whole, not trimmed.
    for (const char* variable : {"USERNAME", "USER", "LOGNAME"}) {
        const char* name = std::getenv(variable);
        // getenv answers null for an unset variable, and a string_view must not be built from
        // null.
        const std::string_view text = name != nullptr ? name : "";
        if (!text.empty() && std::ranges::all_of(text, [](char aCharacter) {
                return static_cast<unsigned char>(aCharacter) >= 0x20 && static_cast<unsigned char>(aCharacter) < 0x7F;
            }))
            return std::string(text);
    }
    return "User";
}

} // namespace

ApplicationState::ApplicationState() : defaultFilePath(DefaultFilePath()), userName(LoginName()) {}

void ApplicationState::Quit()
{
    // Set before the workbooks close, so HasQuit already answers true while they do.
    mQuit = true;
    for (const auto& workbook : mWorkbooks)
        workbook->Close();
    mWorkbooks.clear();
    mActive = nullptr;
}

std::shared_ptr<WorkbookDocument> ApplicationState::ActiveWorkbook() const { return mActive; }

void ApplicationState::Activate(const std::shared_ptr<WorkbookDocument>& aWorkbook) { mActive = aWorkbook; }

void ApplicationState::SetCalculation(std::int32_t aMode)
{
    calculation = aMode;
    // Automatic and semiautomatic both turn the manual flag off. Workbooks that join later get
    // theirs in Adopt.
    for (const auto& workbook : mWorkbooks)
        workbook->SetManualCalculation(aMode == kCalculationManual);
}

void ApplicationState::CalculateAll(bool aFull)
{
    for (const auto& workbook : mWorkbooks)
        if (aFull)
            workbook->CalculateFull();
        else
            workbook->Calculate();
}

std::shared_ptr<WorkbookDocument> ApplicationState::Adopt(std::shared_ptr<WorkbookDocument> aWorkbook)
{
    aWorkbook->SetManualCalculation(calculation == kCalculationManual);
    mWorkbooks.push_back(aWorkbook);
    mActive = aWorkbook;
    return aWorkbook;
}

std::shared_ptr<WorkbookDocument> ApplicationState::AddBlankWorkbook()
{
    auto workbook = std::make_shared<WorkbookDocument>("Book" + std::to_string(mNextBlankNumber++));
    // Starts at 1 because the new workbook already has a sheet: a setting of 3 inserts two more.
    for (std::int32_t sheet = 1; sheet < sheetsInNewWorkbook; ++sheet)
        workbook->InsertSheet(workbook->SheetCount(), workbook->NewSheetName());
    // Comes after the insertions so that they do not count as unsaved changes.
    workbook->SetSaved(true);
    return Adopt(std::move(workbook));
}

std::shared_ptr<WorkbookDocument> ApplicationState::AddWorkbookFromTemplate(const std::string& aWindowsName)
{
    LoadedWorkbook loaded = LoadWorkbookFile(aWindowsName);
    ReportDropped(aWindowsName, loaded.data.dropped);
    WorkbookData content = std::move(loaded.data);
    const std::string stem = StemOf(FileNamePart(aWindowsName));
    unsigned& number = mNextTemplateNumber[stem];
    // A stem not seen before starts at 0, so "test" gives "test1", then "test2". Templates with
    // the same stem in different folders share one count.
    const std::string name = stem + std::to_string(++number);
    return Adopt(std::make_shared<WorkbookDocument>(std::move(content), name));
}

std::shared_ptr<WorkbookDocument> ApplicationState::OpenWorkbook(const std::string& aWindowsName)
{
    // Workbooks without a full name have no file to compare. A match is activated and returned as
    // it stands, without reading the file again, so edits made in it are kept.
    for (const auto& workbook : mWorkbooks)
        if (!workbook->FullName().empty() && SameFile(workbook->FullName(), aWindowsName)) {
            mActive = workbook;
            return workbook;
        }
    const std::string fullName = FullFileName(aWindowsName, false);
    LoadedWorkbook loaded = LoadWorkbookFile(fullName);
    // Has to precede the move of loaded.data below, which takes the dropped list along.
    ReportDropped(fullName, loaded.data.dropped);
    auto workbook = std::make_shared<WorkbookDocument>(std::move(loaded.data), FileNamePart(fullName));
    workbook->SetFile(fullName, FileNamePart(fullName));
    workbook->SetKind(loaded.kind);
    return Adopt(std::move(workbook));
}

void ApplicationState::CloseWorkbook(const std::shared_ptr<WorkbookDocument>& aWorkbook)
{
    aWorkbook->Close();
    std::erase(mWorkbooks, aWorkbook);
    // The window last opened of those left comes to the front.
    if (mActive == aWorkbook)
        mActive = mWorkbooks.empty() ? nullptr : mWorkbooks.back();
}

} // namespace wbs
