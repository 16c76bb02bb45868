#pragma once
// What a node of the test tree shows about a run: its mark (icon and word), the test's
// duration, whether that is an earlier run's result, and, under a test that failed or erred,
// the detail rows (message, exception class, location), under one that left objects alive a
// row with the leak mark naming them, and the automation calls it made.

#include <QIcon>
#include <QString>
#include <QStringList>

class QTreeWidgetItem;
struct TTestFailure;
struct TTestLeaks;

// Leaked: the test passed but left objects alive.
enum class TNodeMark { None, Running, Passed, Failed, Error, Leaked };

// The tree's columns.
enum TTreeColumn { NameColumn = 0, MarkColumn = 1, DurationColumn = 2, TreeColumnCount = 3 };

TNodeMark MarkOf(const QTreeWidgetItem& anItem);
// Sets the mark with its icon and word, and clears the time beside it. A mark from an earlier
// run is greyed and says so in its tooltip.
void SetMark(QTreeWidgetItem& anItem, TNodeMark aMark, bool aFromEarlierRun = false);
bool IsFromEarlierRun(const QTreeWidgetItem& anItem);
// Greys anItem and its detail rows (or gives them their colours back) and sets the tooltip.
void SetFromEarlierRun(QTreeWidgetItem& anItem, bool aFromEarlierRun);
// The time beside the mark: a test's elapsed time, or the sum of its children's for a parent.
void SetSeconds(QTreeWidgetItem& anItem, double aSeconds);
// The time set, or a negative value when none is.
double SecondsOf(const QTreeWidgetItem& anItem);
QString MarkWord(TNodeMark aMark);
QIcon MarkIcon(TNodeMark aMark, bool aFromEarlierRun = false);
// How much a mark weighs when a parent rolls its children up: running over error over failure
// over leak over pass over nothing.
int Severity(TNodeMark aMark);
// The mark a parent shows for children marked aFirst and aSecond (the heavier one).
TNodeMark CombinedMark(TNodeMark aFirst, TNodeMark aSecond);
// What the failure commands (Run failed, next failure, only failures, tick failed) take: a
// failure, an error, or a leak.
bool IsFailureErrorOrLeak(TNodeMark aMark);

// "TestFontFormatting, failed, 0.003 s": what a screen reader says of a node.
QString AccessibleName(const QString& aName, TNodeMark aMark, double aSeconds, bool aFromEarlierRun);
// Sets the node's accessible name from its name, mark, time and age.
void UpdateAccessibleName(QTreeWidgetItem& anItem);

// Makes anItem a detail row: selectable, not tickable, its text across all columns.
void MakeDetailRow(QTreeWidgetItem& anItem);
bool IsDetailRow(const QTreeWidgetItem& anItem);
// Removes every detail row under anItem (its test nodes stay).
void RemoveDetailRows(QTreeWidgetItem& anItem);
// The lines describing aFailure: message, exception class, where it was raised when known,
// the server's own description when the failure carries one, and a TearDown note.
QStringList FailureLines(const TTestFailure& aFailure);
// Adds one detail row per line of FailureLines under anItem.
void AddFailureRows(QTreeWidgetItem& anItem, const TTestFailure& aFailure);
// "Leaked 1 object: Range from Cells(1, 1), 1 reference": what a test left alive.
QString LeakLine(const TTestLeaks& aLeaks);
// Adds the LeakLine row under anItem, with the leak mark as its icon; nothing when aLeaks
// holds no object.
void AddLeakRow(QTreeWidgetItem& anItem, const TTestLeaks& aLeaks);
// Adds a "Calls (N)" row under anItem holding one row per line and returns it; nothing (null)
// when aLines is empty.
QTreeWidgetItem* AddCallRows(QTreeWidgetItem& anItem, const QStringList& aLines);
