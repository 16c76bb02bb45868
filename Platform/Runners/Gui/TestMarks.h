#pragma once
// What a node of the test tree shows about the last run: its mark (icon and word), the test's
// duration, and, under a test that failed or erred, the detail rows (message, exception class,
// location) and the automation calls it made.

#include <QIcon>
#include <QString>
#include <QStringList>

class QTreeWidgetItem;
struct TTestFailure;

enum class TNodeMark { None, Running, Passed, Failed, Error };

// The tree's columns.
enum TTreeColumn { NameColumn = 0, MarkColumn = 1, DurationColumn = 2, TreeColumnCount = 3 };

TNodeMark MarkOf(const QTreeWidgetItem& anItem);
// Sets the mark with its icon and word, and clears the time beside it.
void SetMark(QTreeWidgetItem& anItem, TNodeMark aMark);
// The time beside the mark: a test's elapsed time, or the sum of its children's for a parent.
void SetSeconds(QTreeWidgetItem& anItem, double aSeconds);
// The time set, or a negative value when none is.
double SecondsOf(const QTreeWidgetItem& anItem);
QString MarkWord(TNodeMark aMark);
QIcon MarkIcon(TNodeMark aMark);
// The mark a parent shows for children marked aFirst and aSecond: error over failure over pass.
TNodeMark CombinedMark(TNodeMark aFirst, TNodeMark aSecond);

// "0.012 s": seconds with three decimals and a '.' whatever the locale.
QString FormatSeconds(double aSeconds);

bool IsDetailRow(const QTreeWidgetItem& anItem);
// Removes every detail row under anItem (its test nodes stay).
void RemoveDetailRows(QTreeWidgetItem& anItem);
// Adds the rows describing aFailure under anItem.
void AddFailureRows(QTreeWidgetItem& anItem, const TTestFailure& aFailure);
// Adds a "Calls (N)" row under anItem holding one row per line and returns it; nothing (null)
// when aLines is empty.
QTreeWidgetItem* AddCallRows(QTreeWidgetItem& anItem, const QStringList& aLines);
