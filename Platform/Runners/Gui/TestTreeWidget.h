#pragma once
// The tree of registered tests: a root node for the whole registry ("All Tests"), one node per
// suite and one per test case, each with a tick box. Parents are tristate: ticking one ticks
// its children, and a partly ticked parent shows it. Nodes are built once and kept, so ticks,
// the selection and the expansion survive every run.
//
// Each test case keeps the result of the run that last ran it; a run that leaves it out marks
// that result as from an earlier run. Parents roll up what their tests show. The run commands
// take the tests in view (the filter hides the others) in registry order, whatever order the
// tree is sorted in.

#include <QTreeWidget>

#include <functional>
#include <unordered_map>
#include <vector>

#include "Platform/Runners/Gui/ShownResult.h"

class TTest;
class TTestCase;

// How the tests at and below a node fared, as they show now.
struct TNodeCounts {
    int Tests = 0;
    int Passed = 0;
    int Failed = 0;
    int Errors = 0;
    int Leaked = 0;
    int NotRun = 0;
    int FromEarlierRuns = 0;
};

class TTestTreeWidget final : public QTreeWidget {
    Q_OBJECT
public:
    explicit TTestTreeWidget(QWidget* aParent = nullptr);

    // Replaces the tree with the nodes of aRoot and its descendants, all ticked.
    void BuildFrom(TTest& aRoot);

    QTreeWidgetItem* ItemFor(const TTest& aTest) const;
    // The test a node stands for; for a detail row, the test it belongs to. Null for none.
    TTest* TestOf(const QTreeWidgetItem* anItem) const;
    // The node of the test anItem belongs to (anItem itself unless it is a detail row).
    QTreeWidgetItem* NodeOf(QTreeWidgetItem* anItem) const;
    // The result aTest shows; null when it shows none (never run, or running now).
    const TShownResult* ResultOf(const TTest& aTest) const;
    TNodeCounts CountsUnder(const QTreeWidgetItem& anItem) const;
    // "TSampleTests.TestPasses" for a test case, the name alone for a suite or the root.
    QString QualifiedName(const QTreeWidgetItem& anItem) const;
    int TestCaseCount() const;

    // Every ticked test case in view, in registry order.
    std::vector<TTestCase*> TickedTestCases() const;
    // The test cases in view at and below the highlighted node (empty when none is).
    std::vector<TTestCase*> HighlightedTestCases() const;
    // The test cases in view that show a failure, an error or a leak, from the last run or an
    // earlier one.
    std::vector<TTestCase*> FailedTestCases() const;
    // Ticked test cases the filter hides.
    int HiddenTickedCount() const;

    // Ticks exactly the test cases that show a failure or an error; when none does, changes
    // nothing and returns false.
    bool TickFailed();
    void TickAll(bool aTicked);
    // anItem's node and its tests ticked, every other test unticked.
    void TickOnly(QTreeWidgetItem& anItem);
    // Every test outside anItem's node unticked; the node's own ticks stay as they are.
    void UntickAllOthers(QTreeWidgetItem& anItem);
    // The unticked test cases by qualified name, and the other way round (unknown names are
    // ignored; every other test is ticked).
    QStringList UntickedTestNames() const;
    void SetUntickedTestNames(const QStringList& aNames);

    // Shows only the test cases whose name, or whose suite's name, contains aText (ignoring case
    // and surrounding blanks) and, with anOnlyFailures, that show a failure or an error; with
    // their parents. Returns how many test cases stay in view.
    int ApplyFilter(const QString& aText, bool anOnlyFailures);
    int VisibleTestCaseCount() const;

    // A run starts: every result shown becomes an earlier run's.
    void BeginRun();
    // aTest starts: its earlier result and details go, it shows as running.
    void ShowRunning(TTest& aTest);
    // aTest ended with aResult: its mark, time, details and calls.
    void ShowResult(TTest& aTest, const TShownResult& aResult);
    // The first test in view, top to bottom, whose failure or error is from the last run.
    QTreeWidgetItem* FirstFailureOfLastRun() const;
    // Makes the next (or previous) test in view showing a failure or an error the current one,
    // going round at the ends; false when there is none.
    bool SelectNextFailure(bool aForward);
    // Makes anItem current and scrolls it into view.
    void SelectAndShow(QTreeWidgetItem& anItem);

signals:
    // The result or the mark of a test's node changed (the details pane follows).
    void NodeChanged(QTreeWidgetItem* anItem);

private:
    QTreeWidgetItem* AddNode(QTreeWidgetItem* aParent, TTest& aTest);
    void CollectTestCases(const TTest& aTest, const std::function<bool(QTreeWidgetItem&)>& aTake,
                          std::vector<TTestCase*>& aCases) const;
    std::vector<TTestCase*> TestCasesWhere(const std::function<bool(QTreeWidgetItem&)>& aTake) const;
    void ForEachTestCaseItem(const std::function<void(QTreeWidgetItem&, TTestCase&)>& aVisit) const;
    // Removes aTestItem's detail rows, moving the selection off them first.
    void ClearDetails(QTreeWidgetItem& aTestItem);
    void UpdateParentMarks();
    bool IsInView(const QTreeWidgetItem& anItem) const;
    // Test nodes in view, top to bottom as shown.
    std::vector<QTreeWidgetItem*> TestItemsInView() const;

    TTest* FRoot = nullptr;
    std::unordered_map<const TTest*, QTreeWidgetItem*> FItems;
    std::unordered_map<const TTest*, TShownResult> FResults;
    QString FFilterText;
    bool FOnlyFailures = false;
};
