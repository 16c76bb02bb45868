/*
 * Ties the test tree, the filter, the counts, the log and the report page to one set of commands.
 * The commands that run tests gather a list of test cases and pass it to RunTestCases, which makes
 * a fresh FResult, runs the tests within the call while events are still handled, and then updates
 * the log, the reports and the selection. FRunning is shared by the commands, the close handling
 * and RunTestCases, so that one run goes on at a time. The window's state is loaded in the
 * constructor and saved on closing.
 */
#include "Platform/Runners/Gui/TGUITestRunner.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QSplitter>
#include <QStatusBar>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <exception>

#include "Platform/Rtl/Exception.h"
#include "Platform/Runners/Gui/CallLineCapture.h"
#include "Platform/Runners/Gui/DetailsPane.h"
#include "Platform/Runners/Gui/NodeTexts.h"
#include "Platform/Runners/Gui/ReportPage.h"
#include "Platform/Runners/Gui/RunArguments.h"
#include "Platform/Runners/Gui/RunCountsBar.h"
#include "Platform/Runners/Gui/RunnerSettings.h"
#include "Platform/Runners/Gui/SourceOpener.h"
#include "Platform/Runners/Gui/TestMarks.h"
#include "Platform/Runners/Gui/TestTreeWidget.h"
#include "Platform/Runners/Gui/TestsPage.h"
#include "Platform/Runners/Gui/TextSearch.h"
#include "Platform/Runners/Gui/TreeRunListener.h"
#include "Platform/TestFramework/JUnitReport.h"
#include "Platform/TestFramework/SecondsText.h"
#include "Platform/TestFramework/TestCase.h"
#include "Platform/TestFramework/TestResult.h"
#include "Platform/TestFramework/TestRunning.h"
#include "Platform/TestFramework/XmlReport.h"

namespace {

// Adds an "s" unless the count is 1: "0 tests", "1 test", "2 tests". aWord must be a word that
// forms its plural that way.
QString Plural(int aCount, const char* aWord)
{
    return QStringLiteral("%1 %2%3")
        .arg(aCount)
        .arg(QLatin1String(aWord))
        .arg(aCount == 1 ? QString() : QStringLiteral("s"));
}

// Picks the text for the filters in force. With neither set it still returns a text, which
// ApplyFilter keeps hidden.
QString FilterNoteText(const QString& aText, bool anOnlyFailures)
{
    if (!anOnlyFailures)
        return QStringLiteral("No test matches \"%1\"").arg(aText);
    if (aText.isEmpty())
        return QStringLiteral("No test shows a failure or an error");
    return QStringLiteral("No failure or error matches \"%1\"").arg(aText);
}

} // namespace

const QString TGUITestRunner::Caption = QStringLiteral("Test Runner");

// The order of the calls matters. The actions come first because the menus, the tool bar and the
// tests page use them; the tree menu needs the tree as its parent; the tree is filled before its
// signals are connected, so building it runs none of the handlers; and the saved ticks and sort
// are restored once the tree has its rows.
TGUITestRunner::TGUITestRunner(TTest& aRegistry, const QStringList& anArguments, const TCallTraceSource& aCallTrace,
                               QWidget* aParent)
    : QMainWindow(aParent), FRegistry(aRegistry), FRunAtOnce(AsksForImmediateRun(anArguments)),
      FCalls(std::make_unique<TCallLineCapture>(aCallTrace))
{
    setObjectName(QStringLiteral("TestRunner"));
    setWindowTitle(Caption);
    CreateActions();
    CreateMenus();
    CreateToolBar();
    setCentralWidget(CreateCentralWidget());
    CreateTreeMenu();
    FTree->BuildFrom(FRegistry);
    ConnectTree();
    SetTabOrder();
    resize(960, 720);
    RestoreState();
    // No run yet: zero of zero, with the whole tree counted as not run.
    FCounts->Start(0, FTree->TestCaseCount());
    // Goes through UpdateCommands, which gives the actions their first enabled or disabled state.
    SetRunning(false);
    ShowDetailsOf(FTree->currentItem());
    // The tree is where the keys act: arrows, Enter to run, Ctrl+Shift+C to copy, Ctrl+C to quit.
    FTree->setFocus();
    statusBar()->showMessage(QStringLiteral("%1 registered").arg(Plural(FRegistry.CountTestCases(), "test")));
}

// Defined here, where the types the window holds by unique_ptr are complete, as deleting them
// requires.
TGUITestRunner::~TGUITestRunner() = default;

// Makes an action owned by the window. The tip gets the key in brackets, such as "Run every ticked
// test in view (Ctrl+R)".
QAction* TGUITestRunner::NewAction(const QString& aText, const QKeySequence& aShortcut, const QString& aTip,
                                   const std::function<void()>& aCommand)
{
    auto* action = new QAction(aText, this);
    action->setShortcut(aShortcut);
    action->setToolTip(QStringLiteral("%1 (%2)").arg(aTip, aShortcut.toString(QKeySequence::NativeText)));
    // aCommand is captured by value, since the caller's function object is gone by the time the
    // action is triggered. Guarded keeps exceptions inside the slot, as Qt does not support one
    // passing through its event loop.
    connect(action, &QAction::triggered, this, [this, aCommand] { Guarded(aCommand); });
    return action;
}

// The lambdas use members such as FTree and FSearch that are not set yet when the actions are
// made. That works because they are read only once an action fires, and by then
// CreateCentralWidget has set them.
void TGUITestRunner::CreateActions()
{
    FRunAction = NewAction(QStringLiteral("&Run"), QKeySequence(Qt::CTRL | Qt::Key_R),
                           QStringLiteral("Run every ticked test in view"), [this] { RunTicked(); });
    FRunHighlightedAction =
        NewAction(QStringLiteral("Run &highlighted test"), QKeySequence(Qt::Key_F9),
                  QStringLiteral("Run the highlighted test, or the tests in view of the highlighted suite"),
                  [this] { RunHighlighted(); });
    // The context menu's entry for the same command; its shortcut only shows there (the menu is
    // its one widget), so F9 stays unambiguous.
    FRunRowAction =
        NewAction(QStringLiteral("&Run"), QKeySequence(Qt::Key_F9),
                  QStringLiteral("Run this test, or the tests in view of this suite"), [this] { RunHighlighted(); });
    FRunRowAction->setShortcutContext(Qt::WidgetShortcut);
    FRunFailedAction =
        NewAction(QStringLiteral("Run &failed"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R),
                  QStringLiteral("Run the tests in view that show a failure or an error"), [this] { RunFailed(); });
    FStopAction = NewAction(QStringLiteral("&Stop"), QKeySequence(Qt::Key_Escape),
                            QStringLiteral("End the run after the test running now"), [this] { Stop(); });
    FNextFailureAction =
        NewAction(QStringLiteral("&Next failure"), QKeySequence(Qt::Key_F8),
                  QStringLiteral("Select the next failure or error"), [this] { SelectNextFailure(true); });
    FPreviousFailureAction =
        NewAction(QStringLiteral("&Previous failure"), QKeySequence(Qt::SHIFT | Qt::Key_F8),
                  QStringLiteral("Select the previous failure or error"), [this] { SelectNextFailure(false); });
    FOnlyFailuresAction =
        NewAction(QStringLiteral("Only failures and &errors"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E),
                  QStringLiteral("Show only the tests that show a failure or an error"), [] {});
    FOnlyFailuresAction->setCheckable(true);
    // The work hangs on toggled, with an empty command given above, because setChecked sends
    // toggled but not triggered: the saved check mark set in RestoreState has to take effect too.
    connect(FOnlyFailuresAction, &QAction::toggled, this, [this] { ApplyFilter(); });
    FAllowLeaksAction = NewAction(
        QStringLiteral("Allow &leaks"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L),
        QStringLiteral("Tests that leave automation objects alive are marked but do not make the run fail"), [] {});
    FAllowLeaksAction->setCheckable(true);
    connect(FAllowLeaksAction, &QAction::toggled, this, [this](bool anAllowed) {
        // The bar judges its colour again at once, and the result of a run under way or already
        // ended follows the same rule.
        FCounts->SetLeaksAllowed(anAllowed);
        if (FResult)
            FResult->SetLeaksAllowed(anAllowed);
    });
    FTickFailedAction =
        NewAction(QStringLiteral("&Tick failed"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
                  QStringLiteral("Tick only the tests that show a failure or an error"), [this] { TickFailed(); });
    FTickAllAction = NewAction(QStringLiteral("Tick &all"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A),
                               QStringLiteral("Tick every test"), [this] { FTree->TickAll(true); });
    FUntickAllAction = NewAction(QStringLiteral("&Untick all"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_N),
                                 QStringLiteral("Untick every test"), [this] { FTree->TickAll(false); });
    FTickOnlyAction = NewAction(QStringLiteral("Tick &only this"), QKeySequence(Qt::CTRL | Qt::Key_T),
                                QStringLiteral("Tick the highlighted test or suite and untick the rest"), [this] {
                                    if (FTree->currentItem() != nullptr)
                                        FTree->TickOnly(*FTree->currentItem());
                                });
    FUntickOthersAction =
        NewAction(QStringLiteral("Untick all &others"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T),
                  QStringLiteral("Untick every test outside the highlighted test or suite"), [this] {
                      if (FTree->currentItem() != nullptr)
                          FTree->UntickAllOthers(*FTree->currentItem());
                  });
    FExpandAllAction = NewAction(QStringLiteral("E&xpand all"), QKeySequence(Qt::CTRL | Qt::Key_Plus),
                                 QStringLiteral("Open every row of the tree"), [this] { FTree->expandAll(); });
    FCollapseAllAction = NewAction(QStringLiteral("&Collapse all"), QKeySequence(Qt::CTRL | Qt::Key_Minus),
                                   QStringLiteral("Fold the tree down to its suites"), [this] {
                                       // This closes the root as well, which would hide the
                                       // suites; opening the root again brings them back into
                                       // view.
                                       FTree->collapseAll();
                                       if (FTree->topLevelItemCount() != 0)
                                           FTree->topLevelItem(0)->setExpanded(true);
                                   });
    FCopyAction = NewAction(QStringLiteral("&Copy"), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
                            QStringLiteral("Copy the selected row: result, message, class, location"),
                            [this] { CopySelectedRow(); });
    FOpenSourceAction = NewAction(QStringLiteral("&Open source"), QKeySequence(Qt::Key_F4),
                                  QStringLiteral("Open the failure's file at its line in your editor"),
                                  [this] { OpenSelectedSource(); });
    FFindAction = NewAction(QStringLiteral("&Find in details and log"), QKeySequence(Qt::CTRL | Qt::Key_F),
                            QStringLiteral("Search the details and the log"), [this] {
                                FSearch->setFocus(Qt::ShortcutFocusReason);
                                // With the old text selected, the first key typed replaces it.
                                FSearch->selectAll();
                            });
    FFindNextAction = NewAction(QStringLiteral("Find ne&xt"), QKeySequence(Qt::Key_F3),
                                QStringLiteral("Go to the next match"), [this] { FTextSearch->FindNext(); });
    FFindPreviousAction =
        NewAction(QStringLiteral("Find pre&vious"), QKeySequence(Qt::SHIFT | Qt::Key_F3),
                  QStringLiteral("Go to the previous match"), [this] { FTextSearch->FindPrevious(); });
    FFilterAction = NewAction(QStringLiteral("F&ilter tests"), QKeySequence(Qt::CTRL | Qt::Key_L),
                              QStringLiteral("Type part of a test's or suite's name"), [this] {
                                  FFilter->setFocus(Qt::ShortcutFocusReason);
                                  FFilter->selectAll();
                              });
    FSaveXmlAction =
        NewAction(QStringLiteral("Save &XML report..."), QKeySequence::Save,
                  QStringLiteral("Save the last run's XML report"), [this] { FReportPage->AskAndSaveXml(); });
    FSaveJUnitAction =
        NewAction(QStringLiteral("Save &JUnit report..."), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S),
                  QStringLiteral("Save the last run's JUnit report"), [this] { FReportPage->AskAndSaveJUnit(); });
    // Ctrl+C quits; text fields claim the key for copying (TCopyShortcutKeeper).
    FQuitAction = NewAction(QStringLiteral("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_C),
                            QStringLiteral("Close the window and end the program"), [this] { close(); });
}

// The menus, the tool bar and the tree's menu share action objects, so one setEnabled in
// UpdateCommands covers each place where a command shows.
void TGUITestRunner::CreateMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(FSaveXmlAction);
    file->addAction(FSaveJUnitAction);
    file->addSeparator();
    file->addAction(FQuitAction);
    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->addAction(FCopyAction);
    edit->addAction(FOpenSourceAction);
    edit->addSeparator();
    edit->addAction(FFilterAction);
    edit->addAction(FFindAction);
    edit->addAction(FFindNextAction);
    edit->addAction(FFindPreviousAction);
    QMenu* run = menuBar()->addMenu(QStringLiteral("&Run"));
    run->addAction(FRunAction);
    run->addAction(FRunHighlightedAction);
    run->addAction(FRunFailedAction);
    run->addAction(FStopAction);
    run->addSeparator();
    run->addAction(FAllowLeaksAction);
    QMenu* tests = menuBar()->addMenu(QStringLiteral("&Tests"));
    tests->addAction(FNextFailureAction);
    tests->addAction(FPreviousFailureAction);
    tests->addAction(FOnlyFailuresAction);
    tests->addSeparator();
    tests->addAction(FTickFailedAction);
    tests->addAction(FTickAllAction);
    tests->addAction(FUntickAllAction);
    tests->addAction(FTickOnlyAction);
    tests->addAction(FUntickOthersAction);
    tests->addSeparator();
    tests->addAction(FExpandAllAction);
    tests->addAction(FCollapseAllAction);
    // A QMenu does not show its actions' tool tips unless told to.
    for (QMenu* menu : {file, edit, run, tests})
        menu->setToolTipsVisible(true);
}

void TGUITestRunner::CreateToolBar()
{
    QToolBar* bar = addToolBar(QStringLiteral("Run"));
    // saveState and restoreState recognise a tool bar by its object name, so a changed name no
    // longer matches the saved state.
    bar->setObjectName(QStringLiteral("runToolBar"));
    bar->setMovable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    bar->addAction(FRunAction);
    bar->addAction(FRunHighlightedAction);
    bar->addAction(FRunFailedAction);
    bar->addAction(FStopAction);
    bar->addSeparator();
    bar->addAction(FTickFailedAction);
    bar->addSeparator();
    bar->addAction(FPreviousFailureAction);
    bar->addAction(FNextFailureAction);
}

// Needs FTree, which CreateTestsPage sets. Apart from its own Run entry, the menu uses the same
// actions as the menu bar.
void TGUITestRunner::CreateTreeMenu()
{
    FTreeMenu = new QMenu(FTree);
    FTreeMenu->setObjectName(QStringLiteral("treeMenu"));
    FTreeMenu->setToolTipsVisible(true);
    FTreeMenu->addAction(FRunRowAction);
    FTreeMenu->addAction(FCopyAction);
    FTreeMenu->addAction(FOpenSourceAction);
    FTreeMenu->addSeparator();
    FTreeMenu->addAction(FTickOnlyAction);
    FTreeMenu->addAction(FUntickOthersAction);
    FTreeMenu->addSeparator();
    FTreeMenu->addAction(FExpandAllAction);
    FTreeMenu->addAction(FCollapseAllAction);
}

// Fills the window's pointers to the parts the page hands out. The window does not delete them,
// and the tab widget takes the page over in CreateCentralWidget.
QWidget* TGUITestRunner::CreateTestsPage()
{
    auto* page = new TTestsPage(*FOnlyFailuresAction);
    FFilter = &page->Filter();
    FOnlyFailuresButton = &page->OnlyFailuresButton();
    FFilterNote = &page->FilterNote();
    FTree = &page->Tree();
    FCounts = &page->Counts();
    FDetails = &page->Details();
    FSearch = &page->SearchBox();
    FSearchCount = &page->SearchCount();
    FTextSearch = &page->Search();
    FLog = &page->Log();
    FTreeSplitter = &page->TreeSplitter();
    FDetailsSplitter = &page->DetailsSplitter();
    // Connected after the pointers are set, as ApplyFilter uses the tree, the note and the counts.
    connect(FFilter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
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

void TGUITestRunner::ConnectTree()
{
    // aCurrent may be null when the tree loses its current row; ShowDetailsOf then empties the
    // pane.
    connect(FTree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* aCurrent) {
        ShowDetailsOf(aCurrent);
        UpdateCommands();
    });
    // A test's result changes its parents' counts too: the pane follows whatever is selected.
    connect(FTree, &TTestTreeWidget::NodeChanged, this, [this] {
        ShowDetailsOf(FTree->currentItem());
        UpdateCommands();
    });
    // Tick changes come one item at a time (a parent's tick changes all its children): count
    // the hidden ticked tests once they have settled.
    connect(FTree, &QTreeWidget::itemChanged, this, [this] {
        // The first change queues one count and sets the flag; later ones return here until that
        // count starts. Forty changes from ticking one suite thus cost a single count.
        if (FHiddenTickedPending)
            return;
        FHiddenTickedPending = true;
        QTimer::singleShot(0, this, [this] {
            // Cleared before counting, so that a change from here on queues a new count.
            FHiddenTickedPending = false;
            UpdateHiddenTicked();
        });
    });
    connect(FTree, &QTreeWidget::itemDoubleClicked, this,
            [this](QTreeWidgetItem* anItem) { Guarded([this, anItem] { OnDoubleClick(anItem); }); });
    FTree->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(FTree, &QWidget::customContextMenuRequested, this, &TGUITestRunner::ShowTreeMenu);
    // Return is the main key and Enter the one on the number pad. With the widget context they act
    // only while the tree itself has the focus, so Enter in the filter or search box starts no
    // run. They are shortcuts that UpdateCommands does not disable; during a run it is
    // RunTestCases that turns them away.
    for (const Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        auto* enter = new QShortcut(QKeySequence(key), FTree, nullptr, nullptr, Qt::WidgetShortcut);
        connect(enter, &QShortcut::activated, this, [this] { Guarded([this] { RunHighlighted(); }); });
    }
}

// Links each widget to the one before it. The pairs are set from front to back because setTabOrder
// places its second widget right after its first.
void TGUITestRunner::SetTabOrder()
{
    const QWidget* chain[] = {FFilter, FOnlyFailuresButton,   FTree,
                              FSearch, &FDetails->TextView(), &FDetails->CopyButton(),
                              FLog,    FCloseButton};
    for (std::size_t index = 1; index < std::size(chain); ++index)
        setTabOrder(const_cast<QWidget*>(chain[index - 1]), const_cast<QWidget*>(chain[index]));
}

// An empty byte array means that nothing was saved, so the size set in the constructor and the
// default layout stay.
void TGUITestRunner::RestoreState()
{
    const TRunnerState state = LoadRunnerState();
    if (!state.Geometry.isEmpty())
        restoreGeometry(state.Geometry);
    if (!state.WindowState.isEmpty())
        restoreState(state.WindowState);
    // The splitters take their sizes once the window is laid out (showEvent).
    FSavedTreeSplitter = state.TreeSplitter;
    FSavedDetailsSplitter = state.DetailsSplitter;
    FTree->SetUntickedTestNames(state.UntickedTests);
    // The column comes from a file and may not fit the tree: with 3 columns only 0, 1 and 2 are
    // taken, and another number leaves the order as it is.
    if (state.SortColumn >= 0 && state.SortColumn < FTree->columnCount())
        FTree->sortByColumn(state.SortColumn, state.SortDescending ? Qt::DescendingOrder : Qt::AscendingOrder);
    FOnlyFailuresAction->setChecked(state.OnlyFailures);
    FAllowLeaksAction->setChecked(state.AllowLeaks);
    FFilter->setText(state.FilterText);
    // setChecked and setText send their signals only on a change. With an unchecked toggle and an
    // empty text neither leads to ApplyFilter, so this call sets the note and the hidden count in
    // that case as well.
    ApplyFilter();
}

// The counterpart of RestoreState: a value added to one has to be added to the other.
void TGUITestRunner::SaveState() const
{
    TRunnerState state;
    state.Geometry = saveGeometry();
    // With a small s this is QMainWindow's own method, which covers the tool bars.
    state.WindowState = saveState();
    state.TreeSplitter = FTreeSplitter->saveState();
    state.DetailsSplitter = FDetailsSplitter->saveState();
    state.UntickedTests = FTree->UntickedTestNames();
    state.FilterText = FFilter->text();
    state.OnlyFailures = FOnlyFailuresAction->isChecked();
    state.AllowLeaks = FAllowLeaksAction->isChecked();
    state.SortColumn = FTree->header()->sortIndicatorSection();
    state.SortDescending = FTree->header()->sortIndicatorOrder() == Qt::DescendingOrder;
    SaveRunnerState(state);
}

void TGUITestRunner::SetRunning(bool aRunning)
{
    FRunning = aRunning;
    UpdateCommands();
}

// Works out the state of the commands afresh from FRunning, the current row and FResult, so
// callers need not say what changed. It is called when a run starts or ends, when another row
// becomes current and when a node changes.
void TGUITestRunner::UpdateCommands()
{
    for (QAction* command : {FRunAction, FRunHighlightedAction, FRunRowAction, FRunFailedAction, FTickFailedAction,
                             FTickAllAction, FUntickAllAction})
        command->setEnabled(!FRunning);
    const bool haveRow = FTree->currentItem() != nullptr;
    FTickOnlyAction->setEnabled(!FRunning && haveRow);
    FUntickOthersAction->setEnabled(!FRunning && haveRow);
    // Copying only reads the row, so it stays available during a run.
    FCopyAction->setEnabled(haveRow);
    TSourceLocation location;
    // Only the answer counts here; the location filled in is dropped.
    FOpenSourceAction->setEnabled(SourceOf(FTree->currentItem(), location));
    // FResult exists from the start of the first run, so FRunning has to be checked too.
    // RunTestCases sets the report texts before FRunning turns false.
    const bool haveReport = FResult != nullptr && !FRunning;
    FSaveXmlAction->setEnabled(haveReport);
    FSaveJUnitAction->setEnabled(haveReport);
    FStopAction->setEnabled(FRunning);
}

void TGUITestRunner::RunTicked()
{
    const std::vector<TTestCase*> ticked = FTree->TickedTestCases();
    // Ticked tests that the filter hides are not in the list, so an empty list has two causes.
    // With three of them hidden the message ends in "the filter hides 3 ticked tests".
    if (ticked.empty()) {
        const int hidden = FTree->HiddenTickedCount();
        statusBar()->showMessage(
            hidden == 0
                ? QStringLiteral("No test is ticked")
                : QStringLiteral("No ticked test is in view: the filter hides %1").arg(Plural(hidden, "ticked test")));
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

// Takes the registry's tests whatever is ticked, filtered or highlighted; showEvent calls it for
// an immediate run. The cast relies on CollectTestCases handing back nothing but test cases.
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
    if (!FTree->TickFailed())
        statusBar()->showMessage(QStringLiteral("No test failed in the last run"));
}

// Only asks for the stop: the test under way is finished first, and RunTestCases then goes through
// its normal end with the results so far. Outside a run this does nothing.
void TGUITestRunner::Stop()
{
    if (FRunning && FResult) {
        FResult->RequestStop();
        statusBar()->showMessage(QStringLiteral("Stopping after the current test..."));
    }
}

void TGUITestRunner::SelectNextFailure(bool aForward)
{
    if (!FTree->SelectNextFailure(aForward))
        statusBar()->showMessage(QStringLiteral("No test in view shows a failure or an error"));
}

void TGUITestRunner::CopySelectedRow()
{
    if (QTreeWidgetItem* current = FTree->currentItem())
        QApplication::clipboard()->setText(RowCopyText(*FTree, *current));
}

// Goes from the row to its test, to that test's shown result and to its failure, and returns false
// when one of them is missing or the failure names no file. aLocation is written only when the
// answer is true.
bool TGUITestRunner::SourceOf(const QTreeWidgetItem* anItem, TSourceLocation& aLocation) const
{
    const TTest* test = FTree->TestOf(anItem);
    const TShownResult* result = test != nullptr ? FTree->ResultOf(*test) : nullptr;
    if (result == nullptr || !result->Failure || result->Failure->SourceFileName.empty())
        return false;
    aLocation.File = QString::fromStdString(result->Failure->SourceFileName);
    aLocation.Line = static_cast<int>(result->Failure->LineNumber);
    return true;
}

void TGUITestRunner::OpenSelectedSource()
{
    TSourceLocation location;
    if (!SourceOf(FTree->currentItem(), location)) {
        statusBar()->showMessage(QStringLiteral("The highlighted row has no source file and line"));
        return;
    }
    const QString problem = OpenSource(location);
    statusBar()->showMessage(
        problem.isEmpty() ? QStringLiteral("Opened %1 at line %2").arg(location.File).arg(location.Line) : problem);
}

void TGUITestRunner::OnDoubleClick(QTreeWidgetItem* anItem)
{
    TSourceLocation location;
    if (anItem != nullptr && SourceOf(anItem, location)) {
        // OpenSelectedSource reads the current row, so the row clicked has to become current
        // first.
        FTree->setCurrentItem(anItem);
        OpenSelectedSource();
        return;
    }
    // A row with no source to open is unfolded or folded instead, if it has rows below it.
    if (anItem != nullptr && anItem->childCount() > 0)
        anItem->setExpanded(!anItem->isExpanded());
}

void TGUITestRunner::ShowTreeMenu(const QPoint& aPosition)
{
    // The menu's commands act on the current row, so a click on a row makes it current first. A
    // click on empty space keeps the row already chosen.
    if (QTreeWidgetItem* item = FTree->itemAt(aPosition))
        FTree->setCurrentItem(item);
    if (FTree->currentItem() == nullptr)
        return;
    // The position is relative to the viewport, not to the tree with its header, so the viewport
    // maps it. popup returns at once, and the chosen action then fires like any other.
    FTreeMenu->popup(FTree->viewport()->mapToGlobal(aPosition));
}

void TGUITestRunner::ShowDetailsOf(QTreeWidgetItem* anItem)
{
    FDetails->Show(anItem != nullptr ? NodeDetailsText(*FTree, *anItem) : QString());
}

void TGUITestRunner::ApplyFilter()
{
    // Blanks at the ends do not count: " run " filters as "run", and blanks alone filter nothing.
    const QString text = FFilter->text().trimmed();
    const bool onlyFailures = FOnlyFailuresAction->isChecked();
    const int visible = FTree->ApplyFilter(text, onlyFailures);
    const bool filtering = !text.isEmpty() || onlyFailures;
    FFilterNote->setText(FilterNoteText(text, onlyFailures));
    // The note is for a filter that hides everything; an unfiltered tree, or one without tests,
    // shows none.
    FFilterNote->setVisible(filtering && visible == 0 && FTree->TestCaseCount() > 0);
    UpdateHiddenTicked();
}

void TGUITestRunner::UpdateHiddenTicked() { FCounts->ShowHiddenTicked(FTree->HiddenTickedCount()); }

// Returns only when the run has ended. The window's events are handled in the meantime, so other
// handlers, such as those for Stop, a filter change or closing, can run while RunTests is at work.
void TGUITestRunner::RunTestCases(const std::vector<TTestCase*>& aTests)
{
    // The Enter shortcut can lead here during a run; a second run would replace the FResult that
    // the first is still filling.
    if (FRunning)
        return;
    // Whatever happens in the run, the commands come back.
    struct TRunningScope {
        explicit TRunningScope(TGUITestRunner& aRunner) : FRunner(aRunner) { FRunner.SetRunning(true); }
        ~TRunningScope() { FRunner.SetRunning(false); }
        // A copy's destructor would end the running state too early.
        TRunningScope(const TRunningScope&) = delete;
        TRunningScope& operator=(const TRunningScope&) = delete;
        TGUITestRunner& FRunner;
    } running(*this);

    const int total = static_cast<int>(aTests.size());
    // Each run gets a new result, and the one before is destroyed. It stays after the run, which
    // is what enables the save commands.
    FResult = std::make_unique<TTestResult>();
    FResult->SetLeaksAllowed(FAllowLeaksAction->isChecked());
    FTree->BeginRun();
    FCounts->Start(total, FTree->TestCaseCount());
    FLog->clear();
    FLog->appendPlainText(QStringLiteral("Run of %1 started").arg(Plural(total, "test")));
    statusBar()->showMessage(QStringLiteral("Running..."));
    // Declared outside the block because the listener is gone after it; its time has to be read
    // while it lives.
    double elapsed = 0.0;
    {
        TTreeRunListener listener(*FResult, *FTree, *FCounts, *FLog, *FCalls);
        RunTests(std::vector<TTest*>(aTests.begin(), aTests.end()), *FResult);
        elapsed = listener.ElapsedSeconds();
    }
    // The run changed the marks: with only failures shown, a test that now passes has to leave the
    // view and one that now fails has to appear.
    ApplyFilter();
    ReportRunEnd(total, elapsed);
    // Counted against the whole tree: with 10 tests in the tree and 3 run, 7 are not run, whether
    // they were left out from the start or the run was stopped.
    const int notRun = FTree->TestCaseCount() - FResult->RunCount();
    FReportPage->SetReports(QString::fromStdString(WriteXmlReport(*FResult, "All Tests", notRun)),
                            QString::fromStdString(WriteJUnitReport(*FResult, "All Tests", notRun)));
    // The run scrolled along with the running test; back at the top, the first failure shows
    // below "All Tests" whenever both fit.
    FTree->scrollToTop();
    // A failure takes the selection; without one the row chosen before stays current and is
    // brought back into view after the scroll to the top.
    if (QTreeWidgetItem* firstFailure = FTree->FirstFailureOfLastRun())
        FTree->SelectAndShow(*firstFailure);
    else if (FTree->currentItem() != nullptr)
        FTree->scrollToItem(FTree->currentItem());
    // Queued, not called directly: FRunning stays true until the scope object is destroyed at the
    // end of this method, and until then closeEvent would refuse again.
    if (FClosePending)
        QTimer::singleShot(0, this, &QWidget::close);
}

// aTotal is the number of tests asked for, so a stopped run shows in the first two numbers:
// "Stopped: 2 of 5 tests executed".
void TGUITestRunner::ReportRunEnd(int aTotal, double anElapsedSeconds)
{
    // The wall time of the run, and beside it the sum of the tests' own times (what the tree's
    // root and the reports give).
    // Leaks only when there are some, so a run without any reads as it always did.
    const QString leaks =
        FResult->LeakCount() > 0 ? QStringLiteral(", ") + Plural(FResult->LeakCount(), "leak") : QString();
    const QString summary = QStringLiteral("%1 of %2 executed in %3 (tests %4): %5, %6%7")
                                .arg(FResult->RunCount())
                                .arg(Plural(aTotal, "test"))
                                .arg(QString::fromStdString(DurationText(anElapsedSeconds)))
                                .arg(QString::fromStdString(DurationText(FResult->TotalElapsedSeconds())))
                                .arg(Plural(FResult->FailureCount(), "failure"))
                                .arg(Plural(FResult->ErrorCount(), "error"))
                                .arg(leaks);
    const QString line = FResult->IsStopRequested() ? QStringLiteral("Stopped: ") + summary : summary;
    FLog->appendPlainText(line);
    statusBar()->showMessage(line);
}

// Runs aCommand and shows what it throws in a message box. On success the return skips the box.
// Exception is tried first so that its class name stands before its message, and the last handler
// takes whatever is neither kind.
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
    // A window gets a show event each time it is shown again. Without this check the splitters
    // would go back to their saved sizes and an immediate run would start anew.
    if (FShownOnce)
        return;
    FShownOnce = true;
    if (!FSavedTreeSplitter.isEmpty())
        FTreeSplitter->restoreState(FSavedTreeSplitter);
    if (!FSavedDetailsSplitter.isEmpty())
        FDetailsSplitter->restoreState(FSavedDetailsSplitter);
    // Queued, so that this event is finished before RunAll takes over the thread. The timer does
    // not pass through an action, so the call needs its own Guarded.
    if (FRunAtOnce)
        QTimer::singleShot(0, this, [this] { Guarded([this] { RunAll(); }); });
}

// During a run the event is ignored and the closing put off: RunTestCases closes the window again
// when the run is over, and that second event goes on to save the state.
void TGUITestRunner::closeEvent(QCloseEvent* anEvent)
{
    if (FRunning) {
        // The run is inside this window's event handling: stop it, close once it has ended.
        FClosePending = true;
        Stop();
        anEvent->ignore();
        return;
    }
    SaveState();
    QMainWindow::closeEvent(anEvent);
}
