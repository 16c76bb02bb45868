#pragma once
// The runner window, the program's main window: the test tree with tick boxes, a filter and a
// details pane, the run commands, the counts and progress bar, the log with a search box, and
// a second page with the run's XML report. Runs happen on the main thread, one test after the
// other, with pending window events handled before and after each test; the run commands are
// disabled meanwhile. The window keeps its layout, ticks and filter between sessions.

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "Platform/TestFramework/CallTrace.h"

class QAction;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSplitter;
class QTabWidget;
class QToolButton;
class QTreeWidgetItem;
class TCallLineCapture;
class TDetailsPane;
class TReportPage;
class TRunCountsBar;
class TTest;
class TTestCase;
class TTestResult;
class TTestTreeWidget;
class TTextSearch;
struct TSourceLocation;

class TGUITestRunner final : public QMainWindow {
    Q_OBJECT
public:
    // The window's own caption (the application title is set by the program).
    static const QString Caption;

    // Shows the tests of aRegistry (the root suite), ticked as the last session left them (all
    // ticked the first time). anArguments are the program's command line, its name first: a
    // first argument "--now" or "-n" runs every test as soon as the window is shown. The lines
    // aCallTrace hands over while a test runs are shown under it as its calls; with an empty
    // source no calls are shown.
    TGUITestRunner(TTest& aRegistry, const QStringList& anArguments, const TCallTraceSource& aCallTrace,
                   QWidget* aParent = nullptr);
    ~TGUITestRunner() override;

    // The commands, as the menus, the tool bar, the context menu and the shortcuts trigger them.
    // Run, Run highlighted and Run failed take the tests in view only.
    void RunTicked();
    void RunHighlighted();
    void RunFailed();
    void RunAll();
    void TickFailed();
    // Ends the run after the test running now.
    void Stop();
    void SelectNextFailure(bool aForward);
    // Puts the selected row's text on the clipboard (see RowCopyText).
    void CopySelectedRow();
    // Opens the selected failure's file at its line in the user's editor.
    void OpenSelectedSource();

    bool IsRunning() const { return FRunning; }
    // The last run's result; null before the first run.
    const TTestResult* LastResult() const { return FResult.get(); }

    TTestTreeWidget& Tree() const { return *FTree; }
    TRunCountsBar& Counts() const { return *FCounts; }
    QPlainTextEdit& Log() const { return *FLog; }
    QLineEdit& FilterBox() const { return *FFilter; }
    QLabel& FilterNote() const { return *FFilterNote; }
    TDetailsPane& Details() const { return *FDetails; }
    QLineEdit& SearchBox() const { return *FSearch; }
    QLabel& SearchCount() const { return *FSearchCount; }
    TReportPage& ReportPage() const { return *FReportPage; }
    QTabWidget& Pages() const { return *FPages; }
    QMenu& TreeMenu() const { return *FTreeMenu; }
    QPushButton& CloseButton() const { return *FCloseButton; }
    QToolButton& OnlyFailuresButton() const { return *FOnlyFailuresButton; }
    QAction& RunAction() const { return *FRunAction; }
    QAction& RunHighlightedAction() const { return *FRunHighlightedAction; }
    QAction& RunRowAction() const { return *FRunRowAction; }
    QAction& RunFailedAction() const { return *FRunFailedAction; }
    QAction& StopAction() const { return *FStopAction; }
    QAction& NextFailureAction() const { return *FNextFailureAction; }
    QAction& PreviousFailureAction() const { return *FPreviousFailureAction; }
    QAction& OnlyFailuresAction() const { return *FOnlyFailuresAction; }
    // Checked: leaked tests leave the run green (kept between sessions).
    QAction& AllowLeaksAction() const { return *FAllowLeaksAction; }
    QAction& TickFailedAction() const { return *FTickFailedAction; }
    QAction& TickAllAction() const { return *FTickAllAction; }
    QAction& UntickAllAction() const { return *FUntickAllAction; }
    QAction& TickOnlyAction() const { return *FTickOnlyAction; }
    QAction& UntickOthersAction() const { return *FUntickOthersAction; }
    QAction& ExpandAllAction() const { return *FExpandAllAction; }
    QAction& CollapseAllAction() const { return *FCollapseAllAction; }
    QAction& CopyAction() const { return *FCopyAction; }
    QAction& OpenSourceAction() const { return *FOpenSourceAction; }
    QAction& FindAction() const { return *FFindAction; }
    QAction& FindNextAction() const { return *FFindNextAction; }
    QAction& FindPreviousAction() const { return *FFindPreviousAction; }
    QAction& FilterAction() const { return *FFilterAction; }
    QAction& SaveXmlAction() const { return *FSaveXmlAction; }
    QAction& SaveJUnitAction() const { return *FSaveJUnitAction; }
    QAction& QuitAction() const { return *FQuitAction; }

protected:
    void showEvent(QShowEvent* anEvent) override;
    void closeEvent(QCloseEvent* anEvent) override;

private:
    void CreateActions();
    void CreateMenus();
    void CreateToolBar();
    void CreateTreeMenu();
    QWidget* CreateTestsPage();
    QWidget* CreateCentralWidget();
    void ConnectTree();
    void SetTabOrder();
    void RestoreState();
    void SaveState() const;
    void SetRunning(bool aRunning);
    void UpdateCommands();
    void RunTestCases(const std::vector<TTestCase*>& aTests);
    void ReportRunEnd(int aTotal, double anElapsedSeconds);
    void ApplyFilter();
    void UpdateHiddenTicked();
    void ShowDetailsOf(QTreeWidgetItem* anItem);
    // The source file and line of the failure anItem's test shows; false when it shows none.
    bool SourceOf(const QTreeWidgetItem* anItem, TSourceLocation& aLocation) const;
    void OnDoubleClick(QTreeWidgetItem* anItem);
    void ShowTreeMenu(const QPoint& aPosition);
    // An exception escaping a command is shown in a message box; the window goes on.
    void Guarded(const std::function<void()>& aCommand);
    // An action whose tooltip is aTip followed by its shortcut.
    QAction* NewAction(const QString& aText, const QKeySequence& aShortcut, const QString& aTip,
                       const std::function<void()>& aCommand);

    TTest& FRegistry;
    bool FRunAtOnce;
    bool FShownOnce = false;
    bool FRunning = false;
    bool FClosePending = false;
    bool FHiddenTickedPending = false;
    QByteArray FSavedTreeSplitter;
    QByteArray FSavedDetailsSplitter;
    std::unique_ptr<TTestResult> FResult;
    std::unique_ptr<TCallLineCapture> FCalls;

    TTestTreeWidget* FTree = nullptr;
    TRunCountsBar* FCounts = nullptr;
    QPlainTextEdit* FLog = nullptr;
    QLineEdit* FFilter = nullptr;
    QToolButton* FOnlyFailuresButton = nullptr;
    QLabel* FFilterNote = nullptr;
    TDetailsPane* FDetails = nullptr;
    QLineEdit* FSearch = nullptr;
    QLabel* FSearchCount = nullptr;
    TTextSearch* FTextSearch = nullptr;
    QSplitter* FTreeSplitter = nullptr;
    QSplitter* FDetailsSplitter = nullptr;
    TReportPage* FReportPage = nullptr;
    QTabWidget* FPages = nullptr;
    QPushButton* FCloseButton = nullptr;
    QMenu* FTreeMenu = nullptr;
    QAction* FRunAction = nullptr;
    QAction* FRunHighlightedAction = nullptr;
    QAction* FRunRowAction = nullptr;
    QAction* FRunFailedAction = nullptr;
    QAction* FStopAction = nullptr;
    QAction* FNextFailureAction = nullptr;
    QAction* FPreviousFailureAction = nullptr;
    QAction* FOnlyFailuresAction = nullptr;
    QAction* FAllowLeaksAction = nullptr;
    QAction* FTickFailedAction = nullptr;
    QAction* FTickAllAction = nullptr;
    QAction* FUntickAllAction = nullptr;
    QAction* FTickOnlyAction = nullptr;
    QAction* FUntickOthersAction = nullptr;
    QAction* FExpandAllAction = nullptr;
    QAction* FCollapseAllAction = nullptr;
    QAction* FCopyAction = nullptr;
    QAction* FOpenSourceAction = nullptr;
    QAction* FFindAction = nullptr;
    QAction* FFindNextAction = nullptr;
    QAction* FFindPreviousAction = nullptr;
    QAction* FFilterAction = nullptr;
    QAction* FSaveXmlAction = nullptr;
    QAction* FSaveJUnitAction = nullptr;
    QAction* FQuitAction = nullptr;
};
