#include "history/historytypes.h"

#include <QDir>
#include <QFileInfo>

QString YearMonth::isoText() const
{
    return QStringLiteral("%1-%2")
        .arg(year, 4, 10, QLatin1Char('0'))
        .arg(month, 2, 10, QLatin1Char('0'));
}

HistorySite HistorySite::of(const QString &domain, const QString &iniPath)
{
    const QFileInfo file(iniPath);
    // The folder as the file system knows it, so that a link to it names
    // the same site, as the secret store's entry does.
    const QString folder = QFileInfo(file.absolutePath()).canonicalFilePath();
    return {domain,
            QDir(folder.isEmpty() ? file.absolutePath() : folder).filePath(file.fileName())};
}
