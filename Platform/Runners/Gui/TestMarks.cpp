/*
 * Keeps a test's mark, seconds and earlier-run flag in data roles on the name column of its tree
 * row, and builds the word, icon, colours, tooltips and accessible name from them. SetMark stores
 * the mark, wipes the time and ends in SetFromEarlierRun, which reads the mark back to repaint the
 * row, so SetSeconds has to come after SetMark. Failure, leak and call texts become child rows
 * flagged by a role of their own, which lets tree walks tell them from tests. Rows added after
 * SetMark turn grey only when SetFromEarlierRun runs again.
 */
#include "Platform/Runners/Gui/TestMarks.h"

#include <QPainter>
#include <QPixmap>
#include <QTreeWidgetItem>

#include "Platform/Runners/Gui/TestTreeItem.h"
#include "Platform/TestFramework/SecondsText.h"
#include "Platform/TestFramework/TestFailure.h"
#include "Platform/TestFramework/TestLeaks.h"

namespace {

// These roles start one past Qt::UserRole because the tree widget keeps the test's address under
// Qt::UserRole in the same column; a clash would overwrite it.
constexpr int MarkRole = Qt::UserRole + 1;
constexpr int DetailRole = Qt::UserRole + 2;
constexpr int SecondsRole = Qt::UserRole + 3;
constexpr int EarlierRole = Qt::UserRole + 4;

const QString EarlierRunNote = QStringLiteral("Result of an earlier run: the last run did not run this test");

QColor MarkColor(TNodeMark aMark)
{
    switch (aMark) {
    case TNodeMark::Running: return QColor(0x30, 0x70, 0xd0);
    case TNodeMark::Passed: return QColor(0x2e, 0xa0, 0x43);
    case TNodeMark::Failed: return QColor(0xd0, 0x30, 0x30);
    case TNodeMark::Error: return QColor(0xb0, 0x30, 0xb0);
    case TNodeMark::Leaked: return QColor(0xe0, 0x80, 0x10);
    case TNodeMark::None: break;
    }
    return QColor(0xb0, 0xb0, 0xb0);
}

// The server's own description of the error, where the failure record carries one.
QString ServerDescriptionOf(const TTestFailure& aFailure)
{
    for (const TFailureDetail& detail : aFailure.ExceptionDetails)
        if (detail.Label == "server")
            return QString::fromStdString(detail.Text);
    return {};
}

// Grey for an earlier run wins over the mark's colour. An empty QVariant removes a colour set
// before, so the cell returns to the view's own text colour; detail rows take that path in each
// column, as they carry no mark.
void PaintRow(QTreeWidgetItem& anItem, bool aFromEarlierRun)
{
    for (int column = 0; column < TreeColumnCount; ++column) {
        if (aFromEarlierRun)
            anItem.setForeground(column, QColor(Qt::gray));
        else if (column == MarkColumn && !IsDetailRow(anItem))
            anItem.setForeground(column, MarkColor(MarkOf(anItem)));
        else
            anItem.setData(column, Qt::ForegroundRole, QVariant());
    }
}

} // namespace

TNodeMark MarkOf(const QTreeWidgetItem& anItem)
{
    const QVariant mark = anItem.data(NameColumn, MarkRole);
    return mark.isValid() ? static_cast<TNodeMark>(mark.toInt()) : TNodeMark::None;
}

void SetMark(QTreeWidgetItem& anItem, TNodeMark aMark, bool aFromEarlierRun)
{
    // Stored before SetFromEarlierRun is called, which takes the icon and the colour from the
    // stored mark.
    anItem.setData(NameColumn, MarkRole, static_cast<int>(aMark));
    anItem.setText(MarkColumn, MarkWord(aMark));
    // The old time belongs to the old mark. A parent whose children have no times relies on this
    // to end up with an empty Time cell.
    anItem.setData(NameColumn, SecondsRole, QVariant());
    anItem.setText(DurationColumn, QString());
    SetFromEarlierRun(anItem, aFromEarlierRun);
}

bool IsFromEarlierRun(const QTreeWidgetItem& anItem) { return anItem.data(NameColumn, EarlierRole).toBool(); }

void SetFromEarlierRun(QTreeWidgetItem& anItem, bool aFromEarlierRun)
{
    anItem.setData(NameColumn, EarlierRole, aFromEarlierRun);
    anItem.setIcon(NameColumn, MarkIcon(MarkOf(anItem), aFromEarlierRun));
    PaintRow(anItem, aFromEarlierRun);
    for (int column = 0; column < TreeColumnCount; ++column)
        anItem.setToolTip(column, aFromEarlierRun ? EarlierRunNote : QString());
    // Two levels are enough: detail rows sit directly under the test, and the single calls sit
    // under their "Calls (N)" row. Child tests are skipped because they carry a flag of their own.
    for (int index = 0; index < anItem.childCount(); ++index) {
        QTreeWidgetItem& child = *anItem.child(index);
        if (!IsDetailRow(child))
            continue;
        PaintRow(child, aFromEarlierRun);
        for (int row = 0; row < child.childCount(); ++row)
            PaintRow(*child.child(row), aFromEarlierRun);
    }
    UpdateAccessibleName(anItem);
}

void SetSeconds(QTreeWidgetItem& anItem, double aSeconds)
{
    anItem.setData(NameColumn, SecondsRole, aSeconds);
    anItem.setText(DurationColumn, QString::fromStdString(DurationText(aSeconds)));
    UpdateAccessibleName(anItem);
}

double SecondsOf(const QTreeWidgetItem& anItem)
{
    const QVariant seconds = anItem.data(NameColumn, SecondsRole);
    // A negative value keeps "no time" apart from a test that took 0.0 seconds, and puts untimed
    // rows below timed ones when sorting.
    return seconds.isValid() ? seconds.toDouble() : -1.0;
}

QString MarkWord(TNodeMark aMark)
{
    switch (aMark) {
    case TNodeMark::Running: return QStringLiteral("running");
    case TNodeMark::Passed: return QStringLiteral("passed");
    case TNodeMark::Failed: return QStringLiteral("failed");
    case TNodeMark::Error: return QStringLiteral("error");
    case TNodeMark::Leaked: return QStringLiteral("leaked");
    case TNodeMark::None: break;
    }
    return {};
}

QIcon MarkIcon(TNodeMark aMark, bool aFromEarlierRun)
{
    QPixmap pixmap(14, 14);
    // A new pixmap holds undefined pixels, so the area around the circle has to be cleared first.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (aFromEarlierRun)
        painter.setOpacity(0.4);
    painter.setPen(MarkColor(aMark).darker(130));
    painter.setBrush(aMark == TNodeMark::None ? QBrush(Qt::NoBrush) : QBrush(MarkColor(aMark)));
    // The circle spans 1.5 to 12.5 in the 14-pixel square, which leaves 1.5 pixels on each side
    // for the outline.
    painter.drawEllipse(QRectF(1.5, 1.5, 11, 11));
    return QIcon(pixmap);
}

// The weights are spelled out because the enum's order differs: Leaked is declared last but weighs
// 2, below Failed with 3, and Running is declared second but weighs 5. A new mark needs a weight
// here, or it counts as 0 like None.
int Severity(TNodeMark aMark)
{
    switch (aMark) {
    case TNodeMark::None: return 0;
    case TNodeMark::Passed: return 1;
    case TNodeMark::Leaked: return 2;
    case TNodeMark::Failed: return 3;
    case TNodeMark::Error: return 4;
    case TNodeMark::Running: return 5;
    }
    return 0;
}

TNodeMark CombinedMark(TNodeMark aFirst, TNodeMark aSecond)
{
    // No two marks share a weight, so a tie means equal marks and the argument order does not
    // matter. None weighs 0 and can start a roll-up: None with Passed gives Passed, then with
    // Leaked gives Leaked.
    return Severity(aFirst) >= Severity(aSecond) ? aFirst : aSecond;
}

bool IsFailureErrorOrLeak(TNodeMark aMark)
{
    return aMark == TNodeMark::Failed || aMark == TNodeMark::Error || aMark == TNodeMark::Leaked;
}

QString AccessibleName(const QString& aName, TNodeMark aMark, double aSeconds, bool aFromEarlierRun)
{
    // MarkWord is empty for None, so the words "not run" stand in to avoid a gap between commas.
    // An unmarked test with -1.0 seconds reads as its name followed by ", not run".
    QStringList parts{aName, aMark == TNodeMark::None ? QStringLiteral("not run") : MarkWord(aMark)};
    if (aSeconds >= 0.0)
        parts << QString::fromStdString(DurationText(aSeconds));
    if (aFromEarlierRun)
        parts << QStringLiteral("earlier run");
    return parts.join(QStringLiteral(", "));
}

void UpdateAccessibleName(QTreeWidgetItem& anItem)
{
    // A detail row has no mark or time; without this it would be announced as "not run".
    if (IsDetailRow(anItem))
        return;
    anItem.setData(
        NameColumn, Qt::AccessibleTextRole,
        AccessibleName(anItem.text(NameColumn), MarkOf(anItem), SecondsOf(anItem), IsFromEarlierRun(anItem)));
}

void MakeDetailRow(QTreeWidgetItem& anItem)
{
    anItem.setData(NameColumn, DetailRole, true);
    // Leaving out Qt::ItemIsUserCheckable is what keeps a tick box off the row.
    anItem.setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    anItem.setToolTip(NameColumn, anItem.text(NameColumn));
    anItem.setFirstColumnSpanned(true);
}

bool IsDetailRow(const QTreeWidgetItem& anItem) { return anItem.data(NameColumn, DetailRole).toBool(); }

void RemoveDetailRows(QTreeWidgetItem& anItem)
{
    // Runs backwards because takeChild moves the later children down one index; going forwards
    // would skip the row after each removed one. The taken row belongs to the caller, and deleting
    // it also deletes the call rows beneath it.
    for (int index = anItem.childCount() - 1; index >= 0; --index) {
        if (IsDetailRow(*anItem.child(index)))
            delete anItem.takeChild(index);
    }
}

QStringList FailureLines(const TTestFailure& aFailure)
{
    QStringList lines{QStringLiteral("Message: %1").arg(QString::fromStdString(aFailure.ExceptionMessage)),
                      QStringLiteral("Exception class: %1").arg(QString::fromStdString(aFailure.ExceptionClassName))};
    // Either a unit name or a line number is enough for the location line; it is left out only
    // when the name is empty and the number is 0.
    if (!aFailure.SourceUnitName.empty() || aFailure.LineNumber != 0) {
        lines << QStringLiteral("Unit: %1, method: %2, line %3")
                     .arg(QString::fromStdString(aFailure.SourceUnitName),
                          QString::fromStdString(aFailure.SourceMethodName))
                     .arg(aFailure.LineNumber);
    }
    if (const QString description = ServerDescriptionOf(aFailure); !description.isEmpty())
        lines << QStringLiteral("Server's description: %1").arg(description);
    for (const TFailureDetail& detail : aFailure.ExceptionDetails) {
        // The server's text has its own line above, so it is not listed a second time among the
        // other details.
        if (detail.Label == "server")
            continue;
        QString label = QString::fromStdString(detail.Label);
        if (!label.isEmpty())
            label[0] = label[0].toUpper();
        // Both texts go into one arg call, so a "%2" that happens to be in the label is not
        // replaced by the detail's text.
        lines << QStringLiteral("%1: %2").arg(label, QString::fromStdString(detail.Text));
    }
    if (!aFailure.TearDownNote.empty())
        lines << QString::fromStdString(aFailure.TearDownNote);
    return lines;
}

void AddFailureRows(QTreeWidgetItem& anItem, const TTestFailure& aFailure)
{
    // The constructor adds the row to anItem, which then owns it; nothing needs to keep the
    // pointer.
    for (const QString& line : FailureLines(aFailure))
        new TTestTreeItem(&anItem, line);
}

QString LeakLine(const TTestLeaks& aLeaks)
{
    QString line = QString::fromStdString(LeakText(aLeaks));
    if (!line.isEmpty())
        line[0] = line[0].toUpper();
    return line;
}

void AddLeakRow(QTreeWidgetItem& anItem, const TTestLeaks& aLeaks)
{
    if (!aLeaks.Any())
        return;
    auto* row = new TTestTreeItem(&anItem, LeakLine(aLeaks));
    row->setIcon(NameColumn, MarkIcon(TNodeMark::Leaked));
}

QTreeWidgetItem* AddCallRows(QTreeWidgetItem& anItem, const QStringList& aLines)
{
    if (aLines.isEmpty())
        return nullptr;
    // The heading is a detail row too, so RemoveDetailRows on the test takes it away together with
    // the lines under it.
    auto* calls = new TTestTreeItem(&anItem, QStringLiteral("Calls (%1)").arg(aLines.size()));
    for (const QString& line : aLines)
        new TTestTreeItem(calls, line);
    return calls;
}
