#pragma once
// A row of the test tree: a node of the registry or a detail row under a test. Rows remember
// the place they were added at, so the tree can be sorted by time or result and brought back
// to the registry's order, and detail rows always keep the order they were written in.

#include <QTreeWidgetItem>

class TTestTreeItem final : public QTreeWidgetItem {
public:
    // A node of the registry, placed after its parent's existing children.
    explicit TTestTreeItem(QTreeWidget* aTree);
    explicit TTestTreeItem(QTreeWidgetItem* aParent);
    // A detail row showing aText across all columns.
    TTestTreeItem(QTreeWidgetItem* aParent, const QString& aText);

    // The Test column sorts in registry order, the Result column by severity, the Time column
    // by seconds; ties, and detail rows in every case, keep the order of addition.
    bool operator<(const QTreeWidgetItem& anOther) const override;

private:
    int FOrder;
};
