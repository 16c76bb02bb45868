/*
 * Builds the tree's rows and decides how they compare when the view sorts. Each row takes its
 * parent's child count as its order number before it joins, so the first child gets 0 and the
 * third gets 2. The comparison uses the column shown by the header's sort indicator and falls back
 * to that number.
 */
#include "Platform/Runners/Gui/TestTreeItem.h"

#include <QHeaderView>
#include <QTreeWidget>

#include "Platform/Runners/Gui/TestMarks.h"

namespace {

int NextOrder(const QTreeWidgetItem* aParent, const QTreeWidget* aTree)
{
    if (aParent != nullptr)
        return aParent->childCount();
    return aTree != nullptr ? aTree->topLevelItemCount() : 0;
}

} // namespace

TTestTreeItem::TTestTreeItem(QTreeWidget* aTree) : QTreeWidgetItem(), FOrder(NextOrder(nullptr, aTree))
{
    aTree->addTopLevelItem(this);
}

// The base class gets no parent here, so the row joins only once FOrder is set and a sorted tree
// can compare it.
TTestTreeItem::TTestTreeItem(QTreeWidgetItem* aParent) : QTreeWidgetItem(), FOrder(NextOrder(aParent, nullptr))
{
    aParent->addChild(this);
}

TTestTreeItem::TTestTreeItem(QTreeWidgetItem* aParent, const QString& aText)
    : QTreeWidgetItem(QStringList{aText}), FOrder(NextOrder(aParent, nullptr))
{
    MakeDetailRow(*this); // before it joins a sorted tree, so it is compared as a detail row
    aParent->addChild(this);
    setFirstColumnSpanned(true); // needs the tree
}

bool TTestTreeItem::operator<(const QTreeWidgetItem& anOther) const
{
    const auto* other = dynamic_cast<const TTestTreeItem*>(&anOther);
    const QTreeWidget* tree = treeWidget();
    if (other == nullptr || tree == nullptr)
        return QTreeWidgetItem::operator<(anOther);
    const bool ascending = tree->header()->sortIndicatorOrder() == Qt::AscendingOrder;
    // The view reverses the comparison for a descending sort; detail rows undo that.
    const bool inOrder = ascending ? FOrder < other->FOrder : FOrder > other->FOrder;
    // In a descending sort, row 1 compares as less than row 0; the view's reversal then puts row 0
    // first again.
    if (IsDetailRow(*this) || IsDetailRow(*other))
        return inOrder;
    switch (tree->header()->sortIndicatorSection()) {
    case DurationColumn:
        if (SecondsOf(*this) != SecondsOf(*other))
            return SecondsOf(*this) < SecondsOf(*other);
        break;
    case MarkColumn:
        if (Severity(MarkOf(*this)) != Severity(MarkOf(*other)))
            return Severity(MarkOf(*this)) < Severity(MarkOf(*other));
        break;
    default: break;
    }
    return FOrder < other->FOrder;
}
