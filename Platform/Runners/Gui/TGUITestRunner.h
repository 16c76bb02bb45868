#pragma once
// The runner window, the program's main window: the test tree with tick boxes and a filter, the
// run commands, the counts and progress bar, the log, and a second page with the run's XML
// report. Runs happen on the main thread, one test after the other, with pending window
// events handled before and after each test; the run commands are disabled meanwhile.

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

#include "Platform/TestFramework/CallTrace.h"

class QAction;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class TCallLineCapture;
class TReportPage;
class TRunCountsBar;
class TTest;
class TTestCase;
class TTestResult;
class TTestTreeWidget;

class TGUITestRunner final : public QMainWindow {
  Q_OBJECT
public:
  // The window's own caption (the application title is set by the program).
  static const QString Caption;

  // Shows the tests of aRegistry (the root suite), all ticked. anArguments are the program's
  // command line, its name first: a first argument "--now" or "-n" runs every test as soon as
  // the window is shown. The lines aCallTrace hands over while a test runs are shown under it as
  // its calls; with an empty source no calls are shown.
  TGUITestRunner(TTest& aRegistry, const QStringList& anArguments,
                 const TCallTraceSource& aCallTrace, QWidget* aParent = nullptr);
  ~TGUITestRunner() override;

  // The commands, as the menu, the tool bar and the shortcuts trigger them.
  void RunTicked();
  void RunHighlighted();
  void RunFailed();
  void RunAll();
  void TickFailed();
  // Ends the run after the test running now.
  void Stop();

  bool IsRunning() const { return FRunning; }
  // The last run's result; null before the first run.
  const TTestResult* LastResult() const { return FResult.get(); }

  TTestTreeWidget& Tree() const { return *FTree; }
  TRunCountsBar& Counts() const { return *FCounts; }
  QPlainTextEdit& Log() const { return *FLog; }
  QLineEdit& FilterBox() const { return *FFilter; }
  TReportPage& ReportPage() const { return *FReportPage; }
  QTabWidget& Pages() const { return *FPages; }
  QAction& RunAction() const { return *FRunAction; }
  QAction& RunHighlightedAction() const { return *FRunHighlightedAction; }
  QAction& RunFailedAction() const { return *FRunFailedAction; }
  QAction& TickFailedAction() const { return *FTickFailedAction; }
  QAction& StopAction() const { return *FStopAction; }
  QAction& QuitAction() const { return *FQuitAction; }

protected:
  void showEvent(QShowEvent* anEvent) override;
  void closeEvent(QCloseEvent* anEvent) override;

private:
  void CreateActions();
  void CreateMenus();
  void CreateToolBar();
  QWidget* CreateTestsPage();
  QWidget* CreateCentralWidget();
  void SetRunning(bool aRunning);
  void RunTestCases(const std::vector<TTestCase*>& aTests);
  void ReportRunEnd(int aTotal, double anElapsedSeconds);
  // An exception escaping a command is shown in a message box; the window goes on.
  void Guarded(const std::function<void()>& aCommand);
  QAction* NewAction(const QString& aText, const QKeySequence& aShortcut,
                     const std::function<void()>& aCommand);

  TTest& FRegistry;
  bool FRunAtOnce;
  bool FShownOnce = false;
  bool FRunning = false;
  bool FClosePending = false;
  std::unique_ptr<TTestResult> FResult;
  std::unique_ptr<TCallLineCapture> FCalls;

  TTestTreeWidget* FTree = nullptr;
  TRunCountsBar* FCounts = nullptr;
  QPlainTextEdit* FLog = nullptr;
  QLineEdit* FFilter = nullptr;
  TReportPage* FReportPage = nullptr;
  QTabWidget* FPages = nullptr;
  QPushButton* FCloseButton = nullptr;
  QAction* FRunAction = nullptr;
  QAction* FRunHighlightedAction = nullptr;
  QAction* FRunFailedAction = nullptr;
  QAction* FTickFailedAction = nullptr;
  QAction* FTickAllAction = nullptr;
  QAction* FUntickAllAction = nullptr;
  QAction* FStopAction = nullptr;
  QAction* FSaveXmlAction = nullptr;
  QAction* FSaveJUnitAction = nullptr;
  QAction* FQuitAction = nullptr;
};
