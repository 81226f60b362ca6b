/*
 * Locates the HTML help file, hands it to a ShellOpener and reports through MessageBoxes.
 * OpenOnlineHelp tries the caller's path first, then findHelp walks helpCandidates, writing each
 * candidate into that path so it ends on the found or last-tried file. InstalledDataDirectory
 * derives the data directory from the program directory.
 */
#include "desktop/onlinehelp.h"

#include "common/messageboxes.h"
#include "desktop/buildsettings.h"
#include "desktop/fileexists.h"
#include "desktop/shellopener.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <QUrl>

namespace {

const QString kHelpNotFound =
    QStringLiteral("Die Online-Hilfe konnte leider nicht gefunden werden ...");
const QString kHelpSent =
    QStringLiteral("HTML-Hilfetext wurde an den Standard-Browser geschickt ...");

QString withTrailingSeparator(const QString &directory)
{
    // Either separator counts, so a Windows path ending in a backslash gets no extra slash.
    if (directory.endsWith(QLatin1Char('/')) || directory.endsWith(QLatin1Char('\\')))
        return directory;
    return directory + QLatin1Char('/');
}

QStringList helpCandidates(const HelpLocations &where)
{
    QStringList candidates;
    // The order sets precedence: app/hilfe.htm, app/index.htm, data/hilfe.htm, data/index.htm,
    // with an empty directory skipped.
    for (const QString &directory : {where.appDirectory, where.dataDirectory}) {
        if (directory.isEmpty())
            continue;
        const QString base = withTrailingSeparator(directory);
        candidates << base + QStringLiteral("hilfe.htm") << base + QStringLiteral("index.htm");
    }
    return candidates;
}

// Leaves path on the first candidate that exists, or on the last one tried.
bool findHelp(QString &path, const HelpLocations &where)
{
    for (const QString &candidate : helpCandidates(where)) {
        path = candidate;
        if (FileExists(path))
            return true;
    }
    return false;
}

} // namespace

QString InstalledDataDirectory(const QString &appDirectory)
{
    // cleanPath folds the appended kDataDirFromProgramDir into one path and drops the trailing
    // separator, which is then put back.
    const QString data = QDir::cleanPath(withTrailingSeparator(appDirectory)
                                         + kDataDirFromProgramDir);
    return withTrailingSeparator(data);
}

void OpenOnlineHelp(QString &path, bool confirm, const HelpLocations &where,
                    ShellOpener &opener, MessageBoxes &boxes)
{
    if (!FileExists(path) && !findHelp(path, where)) {
        boxes.inform(kHelpNotFound, MessageBoxes::Icon::Information);
        return;
    }
    // A file it is: opened as one, even from a relative path, which the
    // shell target would take for a web address.
    opener.open(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
    if (confirm)
        boxes.inform(kHelpSent, MessageBoxes::Icon::Information);
}
