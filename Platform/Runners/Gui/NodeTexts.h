#pragma once
// The texts the window gives about a row of the test tree: what Copy puts on the clipboard and
// what the details pane shows.

#include <QString>

class QTreeWidgetItem;
class TTestTreeWidget;

// A test: "Suite.Test: failed" and its failure's lines (message, class, location...). A suite
// or the root: its name and the counts of its tests. A detail row: its text, and the rows
// under it (a call list), one a line.
QString RowCopyText(const TTestTreeWidget& aTree, const QTreeWidgetItem& anItem);

// Everything known of the node anItem belongs to: for a test its result and time, its failure
// (message, class, unit, method, line, source file, the server's description where there is
// one) and its calls; for a suite or the root the counts and time of its tests.
QString NodeDetailsText(const TTestTreeWidget& aTree, const QTreeWidgetItem& anItem);
