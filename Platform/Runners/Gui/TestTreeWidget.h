#pragma once
// The tree of registered tests: a root node for the whole registry ("All Tests"), one node per
// suite and one per test case, each with a tick box. Parents are tristate: ticking one ticks
// its children, and a partly ticked parent shows it. Nodes are built once and kept, so ticks,
// the selection and the expansion survive every run.

#include <QTreeWidget>

#include <functional>
#include <unordered_map>
#include <vector>

class TTest;
class TTestCase;

class TTestTreeWidget final : public QTreeWidget {
  Q_OBJECT
public:
  explicit TTestTreeWidget(QWidget* aParent = nullptr);

  // Replaces the tree with the nodes of aRoot and its descendants, all ticked.
  void BuildFrom(TTest& aRoot);

  QTreeWidgetItem* ItemFor(const TTest& aTest) const;
  // The test a node stands for; for a detail row, the test it belongs to. Null for none.
  TTest* TestOf(const QTreeWidgetItem* anItem) const;

  // Every ticked test case, in tree order.
  std::vector<TTestCase*> TickedTestCases() const;
  // The test cases at and below the highlighted node, in tree order (empty when none is).
  std::vector<TTestCase*> HighlightedTestCases() const;
  // The test cases whose last run failed or erred, in tree order.
  std::vector<TTestCase*> FailedTestCases() const;

  // Ticks exactly the test cases whose last run failed or erred.
  void TickFailed();
  // Shows only the test cases whose name, or whose suite's name, contains aText (ignoring
  // case), with their parents; an empty text shows every node.
  void ApplyFilter(const QString& aText);

  // Clears every mark and removes every detail row: the tree then shows the next run only.
  void ClearMarks();
  // Recomputes the marks of the suites and the root from their children.
  void UpdateParentMarks();

private:
  QTreeWidgetItem* AddNode(QTreeWidgetItem* aParent, TTest& aTest);
  std::vector<TTestCase*> TestCasesUnder(const QTreeWidgetItem& anItem, bool anOnlyTicked) const;
  void ForEachTestCaseItem(const std::function<void(QTreeWidgetItem&, TTestCase&)>& aVisit) const;

  std::unordered_map<const TTest*, QTreeWidgetItem*> FItems;
};
