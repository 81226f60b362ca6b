#include "settings/paths.h"

#include "desktop/buildsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

QString AddTrailingBackslash(const QString &path)
{
    const QChar separator = QDir::separator();
    if (path.endsWith(separator) || path.endsWith(u'/'))
        return path;
    return path + separator;
}

QString AppDirectory()
{
    return AddTrailingBackslash(QDir::toNativeSeparators(QCoreApplication::applicationDirPath()));
}

QString ExePath()
{
    const QFileInfo executable(QCoreApplication::applicationFilePath());
    const QString real = executable.canonicalFilePath();
    return QDir::toNativeSeparators(real.isEmpty() ? executable.absoluteFilePath() : real);
}

QString UserConfigDirectory()
{
    const QString base = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return AddTrailingBackslash(QDir::toNativeSeparators(base + QStringLiteral("/Zezovi-Vozaz")));
}

bool IsDirectoryWritable(const QString &dir)
{
    QTemporaryFile probe(AddTrailingBackslash(dir) + QStringLiteral(".zevur-probe-XXXXXX"));
    return probe.open();
}

QStringList InstallPrefixes()
{
    return {kInstallPrefix, QStringLiteral("/usr"), QStringLiteral("/usr/local")};
}

namespace {

bool ownedByCurrentUser(const QFileInfo &info)
{
#ifdef Q_OS_UNIX
    return info.ownerId() == ::geteuid();
#else
    Q_UNUSED(info)
    return true;
#endif
}

bool isBelow(const QString &path, const QString &prefix)
{
    const QString canonicalPrefix = QFileInfo(prefix).canonicalFilePath();
    if (canonicalPrefix.isEmpty())
        return false;
    return path == canonicalPrefix || path.startsWith(AddTrailingBackslash(canonicalPrefix))
        || path.startsWith(canonicalPrefix + u'/');
}

} // namespace

bool IsPortableDirectory(const QString &dir, const QStringList &installPrefixes)
{
    const QFileInfo info(dir);
    const QString canonical = info.canonicalFilePath();
    if (canonical.isEmpty() || !info.isDir() || !ownedByCurrentUser(info))
        return false;
    return std::none_of(installPrefixes.cbegin(), installPrefixes.cend(),
                        [&](const QString &prefix) { return isBelow(canonical, prefix); });
}

QString ResolveIniPath(const QString &appDir, const QString &userConfigDir,
                       const QStringList &installPrefixes)
{
    const QString besideProgram = AddTrailingBackslash(appDir) + kIniFileName;
    if (IsPortableDirectory(appDir, installPrefixes)) {
        const QFileInfo file(besideProgram);
        if (file.exists() ? ownedByCurrentUser(file) : IsDirectoryWritable(appDir))
            return besideProgram;
    }
    return AddTrailingBackslash(userConfigDir) + kIniFileName;
}
