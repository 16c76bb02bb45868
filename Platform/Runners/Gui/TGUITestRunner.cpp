#include "Platform/Runners/Gui/TGUITestRunner.h"

#include <QAction>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QVBoxLayout>

#include <exception>

#include "Platform/Rtl/Exception.h"
#include "Platform/Runners/Gui/CallLineCapture.h"
#include "Platform/Runners/Gui/CopyShortcutKeeper.h"
#include "Platform/Runners/Gui/ReportPage.h"
#include "Platform/Runners/Gui/RunArguments.h"
#include "Platform/Runners/Gui/RunCountsBar.h"
#include "Platform/Runners/Gui/TestMarks.h"
#include "Platform/Runners/Gui/TestTreeWidget.h"
#include "Platform/Runners/Gui/TreeRunListener.h"
#include "Platform/TestFramework/JUnitReport.h"
#include "Platform/TestFramework/TestCase.h"
#include "Platform/TestFramework/TestResult.h"
#include "Platform/TestFramework/TestRunning.h"
#include "Platform/TestFramework/XmlReport.h"

namespace {

QString Plural(int aCount, const char* aWord)
{
  return QStringLiteral("%1 %2%3").arg(aCount).arg(QLatin1String(aWord)).arg(
      aCount == 1 ? QString() : QStringLiteral("s"));
}

}  // namespace

const QString TGUITestRunner::Caption = QStringLiteral("Test Runner");

TGUITestRunner::TGUITestRunner(TTest& aRegistry, const QStringList& anArguments,
                               const TCallTraceSource& aCallTrace, QWidget* aParent)
    : QMainWindow(aParent),
      FRegistry(aRegistry),
      FRunAtOnce(AsksForImmediateRun(anArguments)),
      FCalls(std::make_unique<TCallLineCapture>(aCallTrace))
{
  setObjectName(QStringLiteral("TestRunner"));
  setWindowTitle(Caption);
  CreateActions();
  CreateMenus();
  CreateToolBar();
  setCentralWidget(CreateCentralWidget());
  FTree->BuildFrom(FRegistry);
  SetRunning(false);
  statusBar()->showMessage(
      QStringLiteral("%1 registered").arg(Plural(FRegistry.CountTestCases(), "test")));
  resize(960, 720);
}

TGUITestRunner::~TGUITestRunner() = default;

QAction* TGUITestRunner::NewAction(const QString& aText, const QKeySequence& aShortcut,
                                   const std::function<void()>& aCommand)
{
  auto* action = new QAction(aText, this);
  action->setShortcut(aShortcut);
  connect(action, &QAction::triggered, this, [this, aCommand] { Guarded(aCommand); });
  return action;
}

void TGUITestRunner::CreateActions()
{
  FRunAction = NewAction(QStringLiteral("&Run"), QKeySequence(Qt::CTRL | Qt::Key_R),
                         [this] { RunTicked(); });
  FRunAction->setToolTip(QStringLiteral("Run every ticked test (Ctrl+R)"));
  FRunHighlightedAction = NewAction(QStringLiteral("Run &highlighted test"),
                                    QKeySequence(Qt::Key_F9), [this] { RunHighlighted(); });
  FRunHighlightedAction->setToolTip(
      QStringLiteral("Run the highlighted test, or every test of the highlighted suite (F9)"));
  FRunFailedAction = NewAction(QStringLiteral("Run &failed"),
                               QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
                               [this] { RunFailed(); });
  FRunFailedAction->setToolTip(
      QStringLiteral("Run the tests that failed or erred in the last run (Ctrl+Shift+R)"));
  FStopAction = NewAction(QStringLiteral("&Stop"), QKeySequence(Qt::Key_Escape),
                          [this] { Stop(); });
  FStopAction->setToolTip(QStringLiteral("End the run after the test running now (Esc)"));
  FTickFailedAction = NewAction(QStringLiteral("&Tick failed"), QKeySequence(),
                                [this] { TickFailed(); });
  FTickFailedAction->setToolTip(QStringLiteral("Tick only the tests that failed or erred"));
  FTickAllAction = NewAction(QStringLiteral("Tick &all"), QKeySequence(), [this] {
    FTree->topLevelItem(0)->setCheckState(NameColumn, Qt::Checked);
  });
  FUntickAllAction = NewAction(QStringLiteral("&Untick all"), QKeySequence(), [this] {
    FTree->topLevelItem(0)->setCheckState(NameColumn, Qt::Unchecked);
  });
  FSaveXmlAction = NewAction(QStringLiteral("Save &XML report..."), QKeySequence::Save,
                             [this] { FReportPage->AskAndSaveXml(); });
  FSaveJUnitAction = NewAction(QStringLiteral("Save &JUnit report..."), QKeySequence(),
                               [this] { FReportPage->AskAndSaveJUnit(); });
  // Ctrl+C quits; text fields claim the key for copying (TCopyShortcutKeeper).
  FQuitAction = NewAction(QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_C),
                          [this] { close(); });
}

void TGUITestRunner::CreateMenus()
{
  QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
  file->addAction(FSaveXmlAction);
  file->addAction(FSaveJUnitAction);
  file->addSeparator();
  file->addAction(FQuitAction);
  QMenu* run = menuBar()->addMenu(QStringLiteral("&Run"));
  run->addAction(FRunAction);
  run->addAction(FRunHighlightedAction);
  run->addAction(FRunFailedAction);
  run->addAction(FStopAction);
  run->addSeparator();
  run->addAction(FTickFailedAction);
  run->addAction(FTickAllAction);
  run->addAction(FUntickAllAction);
}

void TGUITestRunner::CreateToolBar()
{
  QToolBar* bar = addToolBar(QStringLiteral("Run"));
  bar->setObjectName(QStringLiteral("runToolBar"));
  bar->setMovable(false);
  bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
  bar->addAction(FRunAction);
  bar->addAction(FRunHighlightedAction);
  bar->addAction(FRunFailedAction);
  bar->addAction(FStopAction);
  bar->addSeparator();
  bar->addAction(FTickFailedAction);
}

QWidget* TGUITestRunner::CreateTestsPage()
{
  auto* page = new QWidget;
  FFilter = new QLineEdit(page);
  FFilter->setObjectName(QStringLiteral("testFilter"));
  FFilter->setPlaceholderText(QStringLiteral("Filter tests by name"));
  FFilter->setClearButtonEnabled(true);
  TCopyShortcutKeeper::KeepCopyFor(*FFilter);
  FTree = new TTestTreeWidget(page);
  FTree->setObjectName(QStringLiteral("testTree"));
  connect(FFilter, &QLineEdit::textChanged, FTree, &TTestTreeWidget::ApplyFilter);
  FCounts = new TRunCountsBar(page);
  FLog = new QPlainTextEdit(page);
  FLog->setObjectName(QStringLiteral("runLog"));
  FLog->setReadOnly(true);
  FLog->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  TCopyShortcutKeeper::KeepCopyFor(*FLog);

  auto* upper = new QWidget(page);
  auto* upperLayout = new QVBoxLayout(upper);
  upperLayout->setContentsMargins(0, 0, 0, 0);
  upperLayout->addWidget(FFilter);
  upperLayout->addWidget(FTree, 1);
  upperLayout->addWidget(FCounts);
  auto* splitter = new QSplitter(Qt::Vertical, page);
  splitter->addWidget(upper);
  splitter->addWidget(FLog);
  splitter->setStretchFactor(0, 3);
  splitter->setStretchFactor(1, 1);
  auto* layout = new QVBoxLayout(page);
  layout->addWidget(splitter);
  return page;
}

QWidget* TGUITestRunner::CreateCentralWidget()
{
  auto* central = new QWidget(this);
  FPages = new QTabWidget(central);
  FPages->addTab(CreateTestsPage(), QStringLiteral("Tests"));
  FReportPage = new TReportPage(FPages);
  FPages->addTab(FReportPage, QStringLiteral("XML report"));
  FCloseButton = new QPushButton(QStringLiteral("Close"), central);
  FCloseButton->setObjectName(QStringLiteral("closeButton"));
  connect(FCloseButton, &QPushButton::clicked, this, &QWidget::close);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  buttons->addWidget(FCloseButton);
  auto* layout = new QVBoxLayout(central);
  layout->addWidget(FPages, 1);
  layout->addLayout(buttons);
  return central;
}

void TGUITestRunner::SetRunning(bool aRunning)
{
  FRunning = aRunning;
  for (QAction* command : {FRunAction, FRunHighlightedAction, FRunFailedAction,
                           FTickFailedAction, FTickAllAction, FUntickAllAction, FSaveXmlAction,
                           FSaveJUnitAction})
    command->setEnabled(!aRunning);
  FStopAction->setEnabled(aRunning);
}

void TGUITestRunner::RunTicked()
{
  const std::vector<TTestCase*> ticked = FTree->TickedTestCases();
  if (ticked.empty()) {
    statusBar()->showMessage(QStringLiteral("No test is ticked"));
    return;
  }
  RunTestCases(ticked);
}

void TGUITestRunner::RunHighlighted()
{
  const std::vector<TTestCase*> highlighted = FTree->HighlightedTestCases();
  if (highlighted.empty()) {
    statusBar()->showMessage(QStringLiteral("No test is highlighted"));
    return;
  }
  RunTestCases(highlighted);
}

void TGUITestRunner::RunFailed()
{
  const std::vector<TTestCase*> failed = FTree->FailedTestCases();
  if (failed.empty()) {
    statusBar()->showMessage(QStringLiteral("No test failed in the last run"));
    return;
  }
  RunTestCases(failed);
}

void TGUITestRunner::RunAll()
{
  std::vector<TTestCase*> all;
  for (TTest* test : CollectTestCases(FRegistry))
    all.push_back(static_cast<TTestCase*>(test));
  if (!all.empty())
    RunTestCases(all);
}

void TGUITestRunner::TickFailed()
{
  FTree->TickFailed();
}

void TGUITestRunner::Stop()
{
  if (FRunning && FResult) {
    FResult->RequestStop();
    statusBar()->showMessage(QStringLiteral("Stopping after the current test..."));
  }
}

void TGUITestRunner::RunTestCases(const std::vector<TTestCase*>& aTests)
{
  if (FRunning)
    return;
  // Whatever happens in the run, the commands come back.
  struct TRunningScope {
    explicit TRunningScope(TGUITestRunner& aRunner) : FRunner(aRunner) { FRunner.SetRunning(true); }
    ~TRunningScope() { FRunner.SetRunning(false); }
    TRunningScope(const TRunningScope&) = delete;
    TRunningScope& operator=(const TRunningScope&) = delete;
    TGUITestRunner& FRunner;
  } running(*this);

  const int total = static_cast<int>(aTests.size());
  FResult = std::make_unique<TTestResult>();
  FTree->ClearMarks();
  FCounts->Start(total);
  FLog->clear();
  FLog->appendPlainText(QStringLiteral("Run of %1 started").arg(Plural(total, "test")));
  statusBar()->showMessage(QStringLiteral("Running..."));
  double elapsed = 0.0;
  {
    TTreeRunListener listener(*FResult, *FTree, *FCounts, *FLog, *FCalls);
    RunTests(std::vector<TTest*>(aTests.begin(), aTests.end()), *FResult);
    elapsed = listener.ElapsedSeconds();
  }
  ReportRunEnd(total, elapsed);
  FReportPage->SetReports(QString::fromStdString(WriteXmlReport(*FResult)),
                          QString::fromStdString(WriteJUnitReport(*FResult)));
  if (FClosePending)
    QTimer::singleShot(0, this, &QWidget::close);
}

void TGUITestRunner::ReportRunEnd(int aTotal, double anElapsedSeconds)
{
  const QString summary = QStringLiteral("%1 of %2 executed in %3: %4, %5")
                              .arg(FResult->RunCount())
                              .arg(Plural(aTotal, "test"))
                              .arg(FormatSeconds(anElapsedSeconds))
                              .arg(Plural(FResult->FailureCount(), "failure"))
                              .arg(Plural(FResult->ErrorCount(), "error"));
  const QString line =
      FResult->IsStopRequested() ? QStringLiteral("Stopped: ") + summary : summary;
  FLog->appendPlainText(line);
  statusBar()->showMessage(line);
}

void TGUITestRunner::Guarded(const std::function<void()>& aCommand)
{
  QString problem;
  try {
    aCommand();
    return;
  } catch (const Exception& anException) {
    problem = QStringLiteral("%1: %2").arg(QLatin1String(anException.ClassName()),
                                           QString::fromStdString(anException.Message()));
  } catch (const std::exception& anException) {
    problem = QString::fromLocal8Bit(anException.what());
  } catch (...) {
    problem = QStringLiteral("unknown exception");
  }
  QMessageBox::critical(this, Caption, problem);
}

void TGUITestRunner::showEvent(QShowEvent* anEvent)
{
  QMainWindow::showEvent(anEvent);
  if (FShownOnce)
    return;
  FShownOnce = true;
  if (FRunAtOnce)
    QTimer::singleShot(0, this, [this] { Guarded([this] { RunAll(); }); });
}

void TGUITestRunner::closeEvent(QCloseEvent* anEvent)
{
  if (FRunning) {
    // The run is inside this window's event handling: stop it, close once it has ended.
    FClosePending = true;
    Stop();
    anEvent->ignore();
    return;
  }
  QMainWindow::closeEvent(anEvent);
}
