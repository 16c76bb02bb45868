#include "Platform/Runners/Gui/SourceOpener.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

QStringList EditorCommand(const QString& aVisual, const QString& anEditor,
                          const TSourceLocation& aLocation)
{
  const QString chosen = !aVisual.trimmed().isEmpty() ? aVisual : anEditor;
  QStringList command = QProcess::splitCommand(chosen);
  if (command.isEmpty())
    return {};
  if (aLocation.Line > 0)
    command << QStringLiteral("+%1").arg(aLocation.Line);
  command << aLocation.File;
  return command;
}

QString OpenSource(const TSourceLocation& aLocation)
{
  if (!QFileInfo(aLocation.File).isFile())
    return QStringLiteral("The source file \"%1\" is not there").arg(aLocation.File);
  const QStringList command = EditorCommand(qEnvironmentVariable("VISUAL"),
                                            qEnvironmentVariable("EDITOR"), aLocation);
  if (!command.isEmpty()) {
    if (!QProcess::startDetached(command.first(), command.mid(1)))
      return QStringLiteral("Cannot start the editor \"%1\"").arg(command.first());
    return {};
  }
  if (!QDesktopServices::openUrl(QUrl::fromLocalFile(aLocation.File)))
    return QStringLiteral("No program opens \"%1\"; set VISUAL or EDITOR to your editor")
        .arg(aLocation.File);
  return {};
}
