#pragma once
// What one running application holds: its open workbooks and the active one, the numbering of
// new ones, its settings, and whether it has quit. Every object handed out by the application
// shares it.

#include "Server/Model/WorkbookDocument.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace wbs {

class ApplicationState {
public:
    ApplicationState();

    bool HasQuit() const { return mQuit; }
    // Closes every workbook without saving; the application answers nothing afterwards.
    void Quit();

    // Settings a client reads back as written. None asks a question here: DisplayAlerts,
    // ScreenUpdating and EnableEvents change nothing the server does (see the README).
    // `calculation` is changed through SetCalculation, which every open workbook follows.
    bool visible = false;
    bool displayAlerts = true;
    bool screenUpdating = true;
    bool enableEvents = true;
    std::int32_t calculation = -4105; // xlCalculationAutomatic
    std::int32_t sheetsInNewWorkbook = 1;
    // xlCalculationManual (-4135) holds recalculation back until a Calculate (WorkbookDocument);
    // automatic (-4105) and semiautomatic (2, which differs only for data tables) calculate at once.
    static constexpr std::int32_t kCalculationManual = -4135;
    void SetCalculation(std::int32_t aMode);
    // Application.Calculate and CalculateFull: every open workbook.
    void CalculateAll(bool aFull);
    std::string defaultFilePath;
    // Application.UserName, which a comment added is stamped with: the login name to begin with.
    std::string userName;

    const std::vector<std::shared_ptr<WorkbookDocument>>& Workbooks() const { return mWorkbooks; }
    // The workbook last added, opened or activated that is still open; null when none is.
    std::shared_ptr<WorkbookDocument> ActiveWorkbook() const;
    void Activate(const std::shared_ptr<WorkbookDocument>& aWorkbook);

    // "Book1", "Book2", ... with sheetsInNewWorkbook sheets.
    std::shared_ptr<WorkbookDocument> AddBlankWorkbook();
    // A new, never saved workbook with the content of the file, named "test1", "test2", ...
    std::shared_ptr<WorkbookDocument> AddWorkbookFromTemplate(const std::string& aWindowsName);
    // The file itself, opened for editing (the open workbook when it is open already).
    std::shared_ptr<WorkbookDocument> OpenWorkbook(const std::string& aWindowsName);
    void CloseWorkbook(const std::shared_ptr<WorkbookDocument>& aWorkbook);

private:
    std::shared_ptr<WorkbookDocument> Adopt(std::shared_ptr<WorkbookDocument> aWorkbook);

    bool mQuit = false;
    unsigned mNextBlankNumber = 1;
    std::map<std::string, unsigned> mNextTemplateNumber; // by the template's file stem
    std::vector<std::shared_ptr<WorkbookDocument>> mWorkbooks;
    std::shared_ptr<WorkbookDocument> mActive;
};

} // namespace wbs
