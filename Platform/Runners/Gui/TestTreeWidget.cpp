#include "Platform/Runners/Gui/TestTreeWidget.h"

#include <QHeaderView>

#include <algorithm>
#include <functional>

#include "Platform/Runners/Gui/TestMarks.h"
#include "Platform/TestFramework/TestCase.h"

namespace {

constexpr int TestRole = Qt::UserRole;
const QString RootLabel = QStringLiteral("All Tests");

bool IsFailedMark(TNodeMark aMark)
{
  return aMark == TNodeMark::Failed || aMark == TNodeMark::Error;
}

void CollectInTreeOrder(const QTreeWidgetItem& anItem, bool anOnlyTicked,
                        const std::function<TTest*(const QTreeWidgetItem*)>& aTestOf,
                        std::vector<TTestCase*>& aCases)
{
  if (IsDetailRow(anItem))
    return;
  if (auto* testCase = dynamic_cast<TTestCase*>(aTestOf(&anItem))) {
    if (!anOnlyTicked || anItem.checkState(NameColumn) == Qt::Checked)
      aCases.push_back(testCase);
    return;
  }
  for (int index = 0; index < anItem.childCount(); ++index)
    CollectInTreeOrder(*anItem.child(index), anOnlyTicked, aTestOf, aCases);
}

// Returns whether anItem or one of its descendants stays visible.
bool FilterNode(QTreeWidgetItem& anItem, const QString& aText, bool aParentMatches)
{
  if (IsDetailRow(anItem))
    return true;
  const bool matches = aParentMatches || anItem.text(NameColumn).contains(aText, Qt::CaseInsensitive);
  bool anyChildVisible = false;
  bool hasTestChildren = false;
  for (int index = 0; index < anItem.childCount(); ++index) {
    QTreeWidgetItem& child = *anItem.child(index);
    if (IsDetailRow(child))
      continue;
    hasTestChildren = true;
    if (FilterNode(child, aText, matches && anItem.parent() != nullptr))
      anyChildVisible = true;
  }
  const bool visible = hasTestChildren ? anyChildVisible : matches;
  anItem.setHidden(!visible);
  return visible;
}

}  // namespace

TTestTreeWidget::TTestTreeWidget(QWidget* aParent) : QTreeWidget(aParent)
{
  setColumnCount(TreeColumnCount);
  setHeaderLabels({QStringLiteral("Test"), QStringLiteral("Result"), QStringLiteral("Time")});
  header()->setStretchLastSection(false);
  header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
  header()->setSectionResizeMode(MarkColumn, QHeaderView::ResizeToContents);
  header()->setSectionResizeMode(DurationColumn, QHeaderView::ResizeToContents);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setUniformRowHeights(true);
}

void TTestTreeWidget::BuildFrom(TTest& aRoot)
{
  clear();
  FItems.clear();
  QTreeWidgetItem* root = AddNode(nullptr, aRoot);
  root->setText(NameColumn, RootLabel);
  expandAll();
  setCurrentItem(root);
}

QTreeWidgetItem* TTestTreeWidget::AddNode(QTreeWidgetItem* aParent, TTest& aTest)
{
  auto* item = aParent != nullptr ? new QTreeWidgetItem(aParent) : new QTreeWidgetItem(this);
  item->setText(NameColumn, QString::fromStdString(aTest.GetTestName()));
  item->setData(NameColumn, TestRole, QVariant::fromValue(reinterpret_cast<quintptr>(&aTest)));
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
  if (dynamic_cast<TTestCase*>(&aTest) == nullptr)
    flags |= Qt::ItemIsAutoTristate;
  item->setFlags(flags);
  item->setCheckState(NameColumn, Qt::Checked);
  SetMark(*item, TNodeMark::None);
  FItems[&aTest] = item;
  for (int index = 0; index < aTest.GetChildTestCount(); ++index)
    AddNode(item, aTest.GetChildTest(index));
  return item;
}

QTreeWidgetItem* TTestTreeWidget::ItemFor(const TTest& aTest) const
{
  const auto found = FItems.find(&aTest);
  return found != FItems.end() ? found->second : nullptr;
}

TTest* TTestTreeWidget::TestOf(const QTreeWidgetItem* anItem) const
{
  while (anItem != nullptr && IsDetailRow(*anItem))
    anItem = anItem->parent();
  if (anItem == nullptr)
    return nullptr;
  return reinterpret_cast<TTest*>(anItem->data(NameColumn, TestRole).value<quintptr>());
}

std::vector<TTestCase*> TTestTreeWidget::TestCasesUnder(const QTreeWidgetItem& anItem,
                                                       bool anOnlyTicked) const
{
  std::vector<TTestCase*> cases;
  CollectInTreeOrder(anItem, anOnlyTicked,
                     [this](const QTreeWidgetItem* anItemOf) { return TestOf(anItemOf); }, cases);
  return cases;
}

std::vector<TTestCase*> TTestTreeWidget::TickedTestCases() const
{
  if (topLevelItemCount() == 0)
    return {};
  return TestCasesUnder(*topLevelItem(0), true);
}

std::vector<TTestCase*> TTestTreeWidget::HighlightedTestCases() const
{
  QTreeWidgetItem* item = currentItem();
  while (item != nullptr && IsDetailRow(*item))
    item = item->parent();
  if (item == nullptr)
    return {};
  return TestCasesUnder(*item, false);
}

void TTestTreeWidget::ForEachTestCaseItem(
    const std::function<void(QTreeWidgetItem&, TTestCase&)>& aVisit) const
{
  if (topLevelItemCount() == 0)
    return;
  for (TTestCase* testCase : TestCasesUnder(*topLevelItem(0), false))
    aVisit(*ItemFor(*testCase), *testCase);
}

std::vector<TTestCase*> TTestTreeWidget::FailedTestCases() const
{
  std::vector<TTestCase*> failed;
  ForEachTestCaseItem([&failed](QTreeWidgetItem& anItem, TTestCase& aTestCase) {
    if (IsFailedMark(MarkOf(anItem)))
      failed.push_back(&aTestCase);
  });
  return failed;
}

void TTestTreeWidget::TickFailed()
{
  ForEachTestCaseItem([](QTreeWidgetItem& anItem, TTestCase&) {
    anItem.setCheckState(NameColumn, IsFailedMark(MarkOf(anItem)) ? Qt::Checked : Qt::Unchecked);
  });
}

void TTestTreeWidget::ApplyFilter(const QString& aText)
{
  if (topLevelItemCount() == 0)
    return;
  FilterNode(*topLevelItem(0), aText.trimmed(), false);
}

void TTestTreeWidget::ClearMarks()
{
  // A detail row about to go away may hold the selection: hand it to its test.
  QTreeWidgetItem* current = currentItem();
  if (current != nullptr && IsDetailRow(*current)) {
    while (IsDetailRow(*current))
      current = current->parent();
    setCurrentItem(current);
  }
  ForEachTestCaseItem([](QTreeWidgetItem& anItem, TTestCase&) {
    RemoveDetailRows(anItem);
    SetMark(anItem, TNodeMark::None);
  });
  UpdateParentMarks();
}

void TTestTreeWidget::UpdateParentMarks()
{
  std::function<TNodeMark(QTreeWidgetItem&)> update = [&update](QTreeWidgetItem& anItem) {
    bool hasTestChildren = false;
    TNodeMark combined = TNodeMark::None;
    double seconds = -1.0;
    for (int index = 0; index < anItem.childCount(); ++index) {
      QTreeWidgetItem& child = *anItem.child(index);
      if (IsDetailRow(child))
        continue;
      hasTestChildren = true;
      combined = CombinedMark(combined, update(child));
      if (const double childSeconds = SecondsOf(child); childSeconds >= 0.0)
        seconds = std::max(seconds, 0.0) + childSeconds;
    }
    if (!hasTestChildren)
      return MarkOf(anItem);
    // The worst of its tests that ran: "passed" when every one of them passed.
    SetMark(anItem, combined);
    if (seconds >= 0.0)
      SetSeconds(anItem, seconds);
    return combined;
  };
  if (topLevelItemCount() != 0)
    update(*topLevelItem(0));
}
