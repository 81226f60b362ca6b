/*
 * True only for existing regular files that are neither hidden nor named with a leading dot.
 */
#include "desktop/fileexists.h"

#include <QFileInfo>

bool FileExists(const QString &path)
{
    if (path.isEmpty())
        return false;
    const QFileInfo info(path);
    return info.exists() && info.isFile() && !info.fileName().startsWith(QLatin1Char('.'))
        && !info.isHidden();
}
