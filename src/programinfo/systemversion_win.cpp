/*
 * Windows name and packed version come from the running system's version record.
 */
#include "programinfo/versiontext.h"

#include "desktop/win/systemversion.h"

qint32 PackedWindowsVersion()
{
    const SystemVersion version = RunningSystemVersion();
    return PackVersion(int(version.major), int(version.minor), int(version.build));
}

QString SystemName()
{
    return QStringLiteral("Windows");
}
