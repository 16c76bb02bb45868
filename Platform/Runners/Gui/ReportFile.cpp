#include "Platform/Runners/Gui/ReportFile.h"

#include <QSaveFile>

QString SaveReportFile(const QString& aFileName, const QString& aText)
{
    // QSaveFile writes to a temporary file beside the target and renames it on commit.
    QSaveFile file(aFileName);
    if (!file.open(QIODevice::WriteOnly))
        return QStringLiteral("Cannot write \"%1\": %2").arg(aFileName, file.errorString());
    const QByteArray bytes = aText.toUtf8();
    if (file.write(bytes) != bytes.size()) {
        const QString reason = file.errorString();
        file.cancelWriting();
        return QStringLiteral("Cannot write \"%1\": %2").arg(aFileName, reason);
    }
    if (!file.commit())
        return QStringLiteral("Cannot write \"%1\": %2").arg(aFileName, file.errorString());
    return {};
}
