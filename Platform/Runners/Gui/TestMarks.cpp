#include "Platform/Runners/Gui/TestMarks.h"

#include <QPainter>
#include <QPixmap>
#include <QTreeWidgetItem>

#include "Platform/TestFramework/TestFailure.h"

namespace {

constexpr int MarkRole = Qt::UserRole + 1;
constexpr int DetailRole = Qt::UserRole + 2;
constexpr int SecondsRole = Qt::UserRole + 3;

QColor MarkColor(TNodeMark aMark)
{
  switch (aMark) {
  case TNodeMark::Running: return QColor(0x30, 0x70, 0xd0);
  case TNodeMark::Passed: return QColor(0x2e, 0xa0, 0x43);
  case TNodeMark::Failed: return QColor(0xd0, 0x30, 0x30);
  case TNodeMark::Error: return QColor(0xb0, 0x30, 0xb0);
  case TNodeMark::None: break;
  }
  return QColor(0xb0, 0xb0, 0xb0);
}

int Severity(TNodeMark aMark)
{
  switch (aMark) {
  case TNodeMark::None: return 0;
  case TNodeMark::Passed: return 1;
  case TNodeMark::Running: return 2;
  case TNodeMark::Failed: return 3;
  case TNodeMark::Error: return 4;
  }
  return 0;
}

QTreeWidgetItem* AddDetailRow(QTreeWidgetItem& aParent, const QString& aText)
{
  auto* row = new QTreeWidgetItem(&aParent, QStringList{aText});
  row->setData(NameColumn, DetailRole, true);
  row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
  row->setToolTip(NameColumn, aText);
  row->setFirstColumnSpanned(true);
  return row;
}

}  // namespace

TNodeMark MarkOf(const QTreeWidgetItem& anItem)
{
  const QVariant mark = anItem.data(NameColumn, MarkRole);
  return mark.isValid() ? static_cast<TNodeMark>(mark.toInt()) : TNodeMark::None;
}

void SetMark(QTreeWidgetItem& anItem, TNodeMark aMark)
{
  anItem.setData(NameColumn, MarkRole, static_cast<int>(aMark));
  anItem.setIcon(NameColumn, MarkIcon(aMark));
  anItem.setText(MarkColumn, MarkWord(aMark));
  anItem.setForeground(MarkColumn, MarkColor(aMark));
  anItem.setData(NameColumn, SecondsRole, QVariant());
  anItem.setText(DurationColumn, QString());
}

void SetSeconds(QTreeWidgetItem& anItem, double aSeconds)
{
  anItem.setData(NameColumn, SecondsRole, aSeconds);
  anItem.setText(DurationColumn, FormatSeconds(aSeconds));
}

double SecondsOf(const QTreeWidgetItem& anItem)
{
  const QVariant seconds = anItem.data(NameColumn, SecondsRole);
  return seconds.isValid() ? seconds.toDouble() : -1.0;
}

QString MarkWord(TNodeMark aMark)
{
  switch (aMark) {
  case TNodeMark::Running: return QStringLiteral("running");
  case TNodeMark::Passed: return QStringLiteral("passed");
  case TNodeMark::Failed: return QStringLiteral("failed");
  case TNodeMark::Error: return QStringLiteral("error");
  case TNodeMark::None: break;
  }
  return {};
}

QIcon MarkIcon(TNodeMark aMark)
{
  QPixmap pixmap(14, 14);
  pixmap.fill(Qt::transparent);
  QPainter painter(&pixmap);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(MarkColor(aMark).darker(130));
  painter.setBrush(aMark == TNodeMark::None ? QBrush(Qt::NoBrush) : QBrush(MarkColor(aMark)));
  painter.drawEllipse(QRectF(1.5, 1.5, 11, 11));
  return QIcon(pixmap);
}

TNodeMark CombinedMark(TNodeMark aFirst, TNodeMark aSecond)
{
  return Severity(aFirst) >= Severity(aSecond) ? aFirst : aSecond;
}

QString FormatSeconds(double aSeconds)
{
  // QString::number ignores the locale, so the decimal separator is always '.'.
  return QString::number(aSeconds, 'f', 3) + QStringLiteral(" s");
}

bool IsDetailRow(const QTreeWidgetItem& anItem)
{
  return anItem.data(NameColumn, DetailRole).toBool();
}

void RemoveDetailRows(QTreeWidgetItem& anItem)
{
  for (int index = anItem.childCount() - 1; index >= 0; --index) {
    if (IsDetailRow(*anItem.child(index)))
      delete anItem.takeChild(index);
  }
}

void AddFailureRows(QTreeWidgetItem& anItem, const TTestFailure& aFailure)
{
  AddDetailRow(anItem, QStringLiteral("Message: %1")
                           .arg(QString::fromStdString(aFailure.ExceptionMessage)));
  AddDetailRow(anItem, QStringLiteral("Exception class: %1")
                           .arg(QString::fromStdString(aFailure.ExceptionClassName)));
  if (!aFailure.SourceUnitName.empty() || aFailure.LineNumber != 0) {
    AddDetailRow(anItem, QStringLiteral("Unit: %1, method: %2, line %3")
                             .arg(QString::fromStdString(aFailure.SourceUnitName),
                                  QString::fromStdString(aFailure.SourceMethodName))
                             .arg(aFailure.LineNumber));
  }
  if (!aFailure.TearDownNote.empty())
    AddDetailRow(anItem, QString::fromStdString(aFailure.TearDownNote));
}

QTreeWidgetItem* AddCallRows(QTreeWidgetItem& anItem, const QStringList& aLines)
{
  if (aLines.isEmpty())
    return nullptr;
  QTreeWidgetItem* calls = AddDetailRow(anItem, QStringLiteral("Calls (%1)").arg(aLines.size()));
  for (const QString& line : aLines)
    AddDetailRow(*calls, line);
  return calls;
}
