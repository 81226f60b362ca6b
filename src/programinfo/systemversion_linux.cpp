#include "programinfo/versiontext.h"

#include <sys/utsname.h>

// The kernel stands in for the system version: its release text carries the
// major, minor and patch numbers ("6.1.0-13-amd64").

qint32 PackedWindowsVersion()
{
    utsname names {};
    if (uname(&names) != 0)
        return 0;
    return PackedVersionFromRelease(QString::fromLocal8Bit(names.release));
}

QString SystemName()
{
    utsname names {};
    if (uname(&names) != 0)
        return QStringLiteral("Unix");
    return QString::fromLocal8Bit(names.sysname);
}
