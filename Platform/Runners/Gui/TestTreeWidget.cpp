/*
 * Shows a test registry as a tree with tick boxes, filters it, and displays run results as they
 * arrive. BuildFrom has to come first: it makes one row per test and fills FItems, which leads
 * from a test to its row, while a role on the row leads back to the test. During a run, BeginRun
 * ages the stored results, ShowRunning drops a test's old one and ShowResult stores and draws the
 * new one; each then rolls marks and times up to the parents. Test lists for running and ticking
 * follow the registry's order, while moving between failures follows the order on screen.
 */
#include "Platform/Runners/Gui/TestTreeWidget.h"

#include <QHeaderView>
#include <QSet>
#include <QTreeWidgetItemIterator>

#include <algorithm>

#include "Platform/Runners/Gui/TestTreeItem.h"
#include "Platform/TestFramework/TestCase.h"

namespace {

constexpr int TestRole = Qt::UserRole;
const QString RootLabel = QStringLiteral("All Tests");

// Returns whether anItem or one of its descendants stays visible.
bool FilterNode(QTreeWidgetItem& anItem, const std::function<bool(QTreeWidgetItem&, bool)>& aShows,
                const QString& aText, bool aParentMatches)
{
    if (IsDetailRow(anItem))
        return true;
    // A matching suite passes its match down, so its tests stay even when their own names lack the
    // text. An empty filter text matches each name.
    const bool matches = aParentMatches || anItem.text(NameColumn).contains(aText, Qt::CaseInsensitive);
    bool anyChildVisible = false;
    bool hasTestChildren = false;
    for (int index = 0; index < anItem.childCount(); ++index) {
        QTreeWidgetItem& child = *anItem.child(index);
        if (IsDetailRow(child))
            continue;
        hasTestChildren = true;
        // The root's own match is not passed down: its label "All Tests" contains "test", so
        // typing that would otherwise show everything.
        if (FilterNode(child, aShows, aText, matches && anItem.parent() != nullptr))
            anyChildVisible = true;
    }
    // A suite is visible only through its children, so one whose name matches still disappears
    // when none of its tests qualifies.
    const bool visible = hasTestChildren ? anyChildVisible : aShows(anItem, matches);
    anItem.setHidden(!visible);
    return visible;
}

} // namespace

TTestTreeWidget::TTestTreeWidget(QWidget* aParent) : QTreeWidget(aParent)
{
    setColumnCount(TreeColumnCount);
    setHeaderLabels({QStringLiteral("Test"), QStringLiteral("Result"), QStringLiteral("Time")});
    headerItem()->setToolTip(NameColumn, QStringLiteral("Click to sort in the registry's order"));
    headerItem()->setToolTip(MarkColumn, QStringLiteral("Click to sort by result"));
    headerItem()->setToolTip(DurationColumn, QStringLiteral("Click to sort by duration"));
    // A first click on Time or Result puts the slowest or the worst first.
    headerItem()->setData(MarkColumn, Qt::InitialSortOrderRole, Qt::DescendingOrder);
    headerItem()->setData(DurationColumn, Qt::InitialSortOrderRole, Qt::DescendingOrder);
    // With the last section stretching, the Time column would take the spare width that the Test
    // column is meant to get.
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    header()->setSectionResizeMode(MarkColumn, QHeaderView::ResizeToContents);
    header()->setSectionResizeMode(DurationColumn, QHeaderView::ResizeToContents);
    setSelectionMode(QAbstractItemView::SingleSelection);
    // Lets the view measure one row instead of all of them, which requires that the rows have
    // equal height.
    setUniformRowHeights(true);
    // Double-click opens a failure's source; the window decides what it does elsewhere.
    setExpandsOnDoubleClick(false);
    setSortingEnabled(true);
    // Sorting by the name column compares order numbers, so the tree starts in the registry's
    // order.
    sortByColumn(NameColumn, Qt::AscendingOrder);
}

// The rows, FItems and FRoot hold plain pointers into aRoot's tree, so those tests have to live as
// long as this tree shows them. clear() deletes the rows, which is why both maps are emptied along
// with it.
void TTestTreeWidget::BuildFrom(TTest& aRoot)
{
    clear();
    FItems.clear();
    FResults.clear();
    FRoot = &aRoot;
    QTreeWidgetItem* root = AddNode(nullptr, aRoot);
    root->setText(NameColumn, RootLabel);
    // AddNode built the accessible name from the registry's name for the root, so it has to be
    // built again after the label changes.
    UpdateAccessibleName(*root);
    expandAll();
    setCurrentItem(root);
}

QTreeWidgetItem* TTestTreeWidget::AddNode(QTreeWidgetItem* aParent, TTest& aTest)
{
    QTreeWidgetItem* item = aParent != nullptr ? new TTestTreeItem(aParent) : new TTestTreeItem(this);
    item->setText(NameColumn, QString::fromStdString(aTest.GetTestName()));
    item->setData(NameColumn, TestRole, QVariant::fromValue(reinterpret_cast<quintptr>(&aTest)));
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable;
    // A suite's tick box follows its children and, when set, passes its state on to them. A test
    // case keeps a plain box of its own.
    if (dynamic_cast<TTestCase*>(&aTest) == nullptr)
        flags |= Qt::ItemIsAutoTristate;
    item->setFlags(flags);
    item->setCheckState(NameColumn, Qt::Checked);
    // Comes after the text is set, because it also builds the accessible name from that text.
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

QTreeWidgetItem* TTestTreeWidget::NodeOf(QTreeWidgetItem* anItem) const
{
    // A loop rather than one step up, since a single call's row lies two levels below its test.
    // Null comes back as null, so currentItem() can be passed in directly.
    while (anItem != nullptr && IsDetailRow(*anItem))
        anItem = anItem->parent();
    return anItem;
}

TTest* TTestTreeWidget::TestOf(const QTreeWidgetItem* anItem) const
{
    const QTreeWidgetItem* node = NodeOf(const_cast<QTreeWidgetItem*>(anItem));
    if (node == nullptr)
        return nullptr;
    return reinterpret_cast<TTest*>(node->data(NameColumn, TestRole).value<quintptr>());
}

// The pointer leads into FResults and is no longer valid once ShowRunning erases that entry or
// BuildFrom clears the map.
const TShownResult* TTestTreeWidget::ResultOf(const TTest& aTest) const
{
    const auto found = FResults.find(&aTest);
    return found != FResults.end() ? &found->second : nullptr;
}

QString TTestTreeWidget::QualifiedName(const QTreeWidgetItem& anItem) const
{
    const TTest* test = TestOf(&anItem);
    if (test == nullptr)
        return {};
    // Only test cases get the "Suite.Test" form; a suite answers with the text of its row, which
    // for the root is "All Tests".
    if (dynamic_cast<const TTestCase*>(test) == nullptr)
        return NodeOf(const_cast<QTreeWidgetItem*>(&anItem))->text(NameColumn);
    return QString::fromStdString(test->GetTestSuiteName() + "." + test->GetTestName());
}

int TTestTreeWidget::TestCaseCount() const { return FRoot != nullptr ? FRoot->CountTestCases() : 0; }

// Counts stored results, not the marks on screen, and includes tests hidden by the filter.
// FromEarlierRuns overlaps the other counters: with one test passed now, one failed earlier and
// one never run, Tests is 3, Passed, Failed and NotRun are 1 each, and FromEarlierRuns is 1.
TNodeCounts TTestTreeWidget::CountsUnder(const QTreeWidgetItem& anItem) const
{
    TNodeCounts counts;
    const TTest* test = TestOf(&anItem);
    if (test == nullptr)
        return counts;
    std::vector<TTestCase*> cases;
    CollectTestCases(
        *test, [](QTreeWidgetItem&) { return true; }, cases);
    for (const TTestCase* testCase : cases) {
        ++counts.Tests;
        const TShownResult* result = ResultOf(*testCase);
        // A test that is running lands here as well, because ShowRunning erased its result.
        if (result == nullptr) {
            ++counts.NotRun;
            continue;
        }
        if (result->FromEarlierRun)
            ++counts.FromEarlierRuns;
        switch (result->Mark) {
        case TNodeMark::Passed: ++counts.Passed; break;
        case TNodeMark::Failed: ++counts.Failed; break;
        case TNodeMark::Error: ++counts.Errors; break;
        case TNodeMark::Leaked: ++counts.Leaked; break;
        case TNodeMark::None:
        case TNodeMark::Running: ++counts.NotRun; break;
        }
    }
    return counts;
}

void TTestTreeWidget::CollectTestCases(const TTest& aTest, const std::function<bool(QTreeWidgetItem&)>& aTake,
                                       std::vector<TTestCase*>& aCases) const
{
    // The registry's order, not the order the tree happens to be sorted in.
    if (auto* testCase = dynamic_cast<TTestCase*>(const_cast<TTest*>(&aTest))) {
        // A test without a row is left out, so callers may dereference ItemFor for each case they
        // get back.
        if (QTreeWidgetItem* item = ItemFor(aTest); item != nullptr && aTake(*item))
            aCases.push_back(testCase);
        return;
    }
    for (int index = 0; index < aTest.GetChildTestCount(); ++index)
        CollectTestCases(aTest.GetChildTest(index), aTake, aCases);
}

std::vector<TTestCase*> TTestTreeWidget::TestCasesWhere(const std::function<bool(QTreeWidgetItem&)>& aTake) const
{
    std::vector<TTestCase*> cases;
    if (FRoot != nullptr)
        CollectTestCases(*FRoot, aTake, cases);
    return cases;
}

void TTestTreeWidget::ForEachTestCaseItem(const std::function<void(QTreeWidgetItem&, TTestCase&)>& aVisit) const
{
    // The list is complete before the first visit, so aVisit may change ticks without disturbing
    // the walk.
    for (TTestCase* testCase : TestCasesWhere([](QTreeWidgetItem&) { return true; }))
        aVisit(*ItemFor(*testCase), *testCase);
}

bool TTestTreeWidget::IsInView(const QTreeWidgetItem& anItem) const
{
    // isHidden tells only about the row itself, so a test under a hidden suite is found by
    // checking its ancestors. A collapsed suite does not count as hidden.
    for (const QTreeWidgetItem* item = &anItem; item != nullptr; item = item->parent()) {
        if (item->isHidden())
            return false;
    }
    return true;
}

std::vector<TTestCase*> TTestTreeWidget::TickedTestCases() const
{
    // A ticked test that the filter hides is not returned; HiddenTickedCount counts exactly those.
    return TestCasesWhere(
        [this](QTreeWidgetItem& anItem) { return anItem.checkState(NameColumn) == Qt::Checked && IsInView(anItem); });
}

std::vector<TTestCase*> TTestTreeWidget::HighlightedTestCases() const
{
    // The current row decides, not the ticks: a detail row stands for its test, and a suite for
    // its test cases in view.
    const TTest* highlighted = TestOf(currentItem());
    if (highlighted == nullptr)
        return {};
    std::vector<TTestCase*> cases;
    CollectTestCases(
        *highlighted, [this](QTreeWidgetItem& anItem) { return IsInView(anItem); }, cases);
    return cases;
}

std::vector<TTestCase*> TTestTreeWidget::FailedTestCases() const
{
    // Goes by the mark on the row, so failures greyed as an earlier run's are taken too.
    return TestCasesWhere(
        [this](QTreeWidgetItem& anItem) { return IsFailureErrorOrLeak(MarkOf(anItem)) && IsInView(anItem); });
}

int TTestTreeWidget::HiddenTickedCount() const
{
    return static_cast<int>(TestCasesWhere([this](QTreeWidgetItem& anItem) {
                                return anItem.checkState(NameColumn) == Qt::Checked && !IsInView(anItem);
                            }).size());
}

bool TTestTreeWidget::TickFailed()
{
    // Checked before any box changes, so the user's ticks survive when there is no failure to
    // tick. Failures hidden by the filter count here and are ticked as well.
    if (TestCasesWhere([](QTreeWidgetItem& anItem) { return IsFailureErrorOrLeak(MarkOf(anItem)); }).empty())
        return false;
    ForEachTestCaseItem([](QTreeWidgetItem& anItem, TTestCase&) {
        anItem.setCheckState(NameColumn, IsFailureErrorOrLeak(MarkOf(anItem)) ? Qt::Checked : Qt::Unchecked);
    });
    return true;
}

void TTestTreeWidget::TickAll(bool aTicked)
{
    // Setting the root is enough, since its automatic tristate hands the state down through the
    // suites, including rows the filter hides.
    if (topLevelItemCount() != 0)
        topLevelItem(0)->setCheckState(NameColumn, aTicked ? Qt::Checked : Qt::Unchecked);
}

void TTestTreeWidget::TickOnly(QTreeWidgetItem& anItem)
{
    QTreeWidgetItem* node = NodeOf(&anItem);
    // This leaves the boxes under node as they were; the next line ticks them, and for a suite
    // that reaches its tests.
    UntickAllOthers(*node);
    node->setCheckState(NameColumn, Qt::Checked);
}

void TTestTreeWidget::UntickAllOthers(QTreeWidgetItem& anItem)
{
    const TTest* kept = TestOf(&anItem);
    if (kept == nullptr)
        return;
    std::vector<TTestCase*> keptCases;
    CollectTestCases(
        *kept, [](QTreeWidgetItem&) { return true; }, keptCases);
    // Only test cases are unticked by hand; the suites above them work out their own state from
    // their children.
    ForEachTestCaseItem([&keptCases](QTreeWidgetItem& anOther, TTestCase& aTestCase) {
        if (std::find(keptCases.begin(), keptCases.end(), &aTestCase) == keptCases.end())
            anOther.setCheckState(NameColumn, Qt::Unchecked);
    });
}

QStringList TTestTreeWidget::UntickedTestNames() const
{
    QStringList names;
    ForEachTestCaseItem([this, &names](QTreeWidgetItem& anItem, TTestCase&) {
        if (anItem.checkState(NameColumn) != Qt::Checked)
            names << QualifiedName(anItem);
    });
    return names;
}

void TTestTreeWidget::SetUntickedTestNames(const QStringList& aNames)
{
    const QSet<QString> unticked(aNames.begin(), aNames.end());
    ForEachTestCaseItem([this, &unticked](QTreeWidgetItem& anItem, TTestCase&) {
        // A test whose name is not in the list gets ticked, so one added since the names were
        // saved starts ticked. Names that match no test have no effect.
        anItem.setCheckState(NameColumn, unticked.contains(QualifiedName(anItem)) ? Qt::Unchecked : Qt::Checked);
    });
}

int TTestTreeWidget::ApplyFilter(const QString& aText, bool anOnlyFailures)
{
    // Both settings are kept because ShowResult applies the filter again when a new mark can
    // change what it shows.
    FFilterText = aText.trimmed();
    FOnlyFailures = anOnlyFailures;
    if (topLevelItemCount() == 0)
        return 0;
    const auto shows = [this](QTreeWidgetItem& aTestItem, bool aNameMatches) {
        return aNameMatches && (!FOnlyFailures || IsFailureErrorOrLeak(MarkOf(aTestItem)));
    };
    FilterNode(*topLevelItem(0), shows, FFilterText, false);
    return VisibleTestCaseCount();
}

int TTestTreeWidget::VisibleTestCaseCount() const
{
    return static_cast<int>(TestCasesWhere([this](QTreeWidgetItem& anItem) { return IsInView(anItem); }).size());
}

void TTestTreeWidget::BeginRun()
{
    // Results are aged, not erased, so a test this run does not reach keeps its old result in
    // grey. Those already aged are skipped, which avoids repainting and signalling them on each
    // run.
    for (auto& [test, result] : FResults) {
        if (result.FromEarlierRun)
            continue;
        result.FromEarlierRun = true;
        if (QTreeWidgetItem* item = ItemFor(*test)) {
            SetFromEarlierRun(*item, true);
            emit NodeChanged(item);
        }
    }
    // Done once after the loop, as each call walks the whole tree.
    UpdateParentMarks();
}

void TTestTreeWidget::ClearDetails(QTreeWidgetItem& aTestItem)
{
    // A detail row about to go away may hold the selection: hand it to its test.
    if (QTreeWidgetItem* current = currentItem();
        current != nullptr && current != &aTestItem && NodeOf(current) == &aTestItem)
        setCurrentItem(&aTestItem);
    // Has to follow the selection check, which climbs from the current detail row to its test and
    // needs that row to exist.
    RemoveDetailRows(aTestItem);
}

void TTestTreeWidget::ShowRunning(TTest& aTest)
{
    // Erased before the row is looked up, so the old result goes even when the test has no row.
    FResults.erase(&aTest);
    QTreeWidgetItem* item = ItemFor(aTest);
    if (item == nullptr)
        return;
    ClearDetails(*item);
    SetMark(*item, TNodeMark::Running);
    UpdateParentMarks();
    scrollToItem(item);
    emit NodeChanged(item);
}

void TTestTreeWidget::ShowResult(TTest& aTest, const TShownResult& aResult)
{
    FResults[&aTest] = aResult;
    QTreeWidgetItem* item = ItemFor(aTest);
    if (item == nullptr)
        return;
    ClearDetails(*item);
    // The order matters: SetMark clears the time that SetSeconds then fills in.
    SetMark(*item, aResult.Mark, aResult.FromEarlierRun);
    SetSeconds(*item, aResult.Seconds);
    if (aResult.Failure)
        AddFailureRows(*item, *aResult.Failure);
    AddLeakRow(*item, aResult.Leaks);
    // A test's details show at once. Its calls stay folded under "Calls (N)" when it passed;
    // when it failed or erred they open too, so the failing call and its HRESULT are in view.
    item->setExpanded(true);
    if (QTreeWidgetItem* callRows = AddCallRows(*item, aResult.Calls))
        callRows->setExpanded(aResult.Failure.has_value());
    // SetMark ran before the detail rows existed, so this second pass gives them the grey of an
    // earlier run as well.
    SetFromEarlierRun(*item, aResult.FromEarlierRun);
    UpdateParentMarks();
    // A new mark can change the answer only while the tree shows failures alone; the text filter
    // depends on names, which a result leaves as they are.
    if (FOnlyFailures)
        ApplyFilter(FFilterText, FOnlyFailures);
    emit NodeChanged(item);
}

void TTestTreeWidget::UpdateParentMarks()
{
    struct TRollUp {
        TNodeMark Mark = TNodeMark::None;
        // AnyCurrent means some test below shows a mark of the last run, AnyMarked that some test
        // shows a mark at all. Both are needed so that a suite with no marks is not greyed.
        bool AnyCurrent = false;
        bool AnyMarked = false;
    };
    std::function<TRollUp(QTreeWidgetItem&)> update = [&update](QTreeWidgetItem& anItem) {
        bool hasTestChildren = false;
        TRollUp rolled;
        double seconds = -1.0;
        for (int index = 0; index < anItem.childCount(); ++index) {
            QTreeWidgetItem& child = *anItem.child(index);
            if (IsDetailRow(child))
                continue;
            hasTestChildren = true;
            // Children are updated first, so the time read from a child suite below is already its
            // new sum.
            const TRollUp childRoll = update(child);
            rolled.Mark = CombinedMark(rolled.Mark, childRoll.Mark);
            rolled.AnyCurrent = rolled.AnyCurrent || childRoll.AnyCurrent;
            rolled.AnyMarked = rolled.AnyMarked || childRoll.AnyMarked;
            if (const double childSeconds = SecondsOf(child); childSeconds >= 0.0)
                seconds = std::max(seconds, 0.0) + childSeconds;
        }
        if (!hasTestChildren) {
            // A node without test children is only read, never written, so its own mark feeds the
            // roll-up.
            const TNodeMark mark = MarkOf(anItem);
            return TRollUp{mark, mark != TNodeMark::None && !IsFromEarlierRun(anItem), mark != TNodeMark::None};
        }
        // The heaviest mark its tests show; greyed when all of them show an earlier run's result.
        SetMark(anItem, rolled.Mark, rolled.AnyMarked && !rolled.AnyCurrent);
        if (seconds >= 0.0)
            SetSeconds(anItem, seconds);
        UpdateAccessibleName(anItem);
        return rolled;
    };
    if (topLevelItemCount() != 0)
        update(*topLevelItem(0));
}

std::vector<QTreeWidgetItem*> TTestTreeWidget::TestItemsInView() const
{
    std::vector<QTreeWidgetItem*> items;
    // The iterator walks the rows as currently sorted and includes hidden ones, hence the check
    // with IsInView.
    for (QTreeWidgetItemIterator it(const_cast<TTestTreeWidget*>(this)); *it != nullptr; ++it) {
        QTreeWidgetItem* item = *it;
        // Detail rows are ruled out first, because TestOf answers for them with their test, which
        // would then be listed by way of its details too.
        if (!IsDetailRow(*item) && dynamic_cast<TTestCase*>(TestOf(item)) != nullptr && IsInView(*item))
            items.push_back(item);
    }
    return items;
}

QTreeWidgetItem* TTestTreeWidget::FirstFailureOfLastRun() const
{
    for (QTreeWidgetItem* item : TestItemsInView()) {
        const TShownResult* result = ResultOf(*TestOf(item));
        // The stored result is asked rather than the mark, so failures left over from earlier runs
        // are passed over.
        if (result != nullptr && !result->FromEarlierRun && IsFailureErrorOrLeak(result->Mark))
            return item;
    }
    return nullptr;
}

bool TTestTreeWidget::SelectNextFailure(bool aForward)
{
    std::vector<QTreeWidgetItem*> failures;
    for (QTreeWidgetItem* item : TestItemsInView()) {
        if (IsFailureErrorOrLeak(MarkOf(*item)))
            failures.push_back(item);
    }
    if (failures.empty())
        return false;
    if (!aForward)
        std::reverse(failures.begin(), failures.end());
    // From the current row's place in the shown order: the first failure past it, else round.
    const std::vector<QTreeWidgetItem*> shown = [this] {
        std::vector<QTreeWidgetItem*> rows;
        // Takes in all rows, so that a current row which is a suite or a passed test has a place
        // to start from as well.
        for (QTreeWidgetItemIterator it(this); *it != nullptr; ++it)
            rows.push_back(*it);
        return rows;
    }();
    const auto position = [&shown](const QTreeWidgetItem* anItem) {
        return std::find(shown.begin(), shown.end(), anItem) - shown.begin();
    };
    // Used when nothing lies past the current row. With failures at places 3 and 8, going forward
    // from 5 gives 8, and from 8 wraps to 3; going back from 3 wraps to 8.
    QTreeWidgetItem* target = failures.front();
    if (QTreeWidgetItem* current = NodeOf(currentItem())) {
        const auto here = position(current);
        for (QTreeWidgetItem* failure : failures) {
            const auto there = position(failure);
            if (aForward ? there > here : there < here) {
                target = failure;
                break;
            }
        }
    }
    SelectAndShow(*target);
    return true;
}

void TTestTreeWidget::SelectAndShow(QTreeWidgetItem& anItem)
{
    setCurrentItem(&anItem);
    // Scrolling also opens collapsed parents, so a failure inside a folded suite comes into view.
    scrollToItem(&anItem);
}
