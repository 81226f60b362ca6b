#include "settings/paths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>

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

QString ResolveIniPath(const QString &appDir, const QString &userConfigDir)
{
    const QString besideProgram = AddTrailingBackslash(appDir) + kIniFileName;
    if (QFileInfo::exists(besideProgram) || IsDirectoryWritable(appDir))
        return besideProgram;
    return AddTrailingBackslash(userConfigDir) + kIniFileName;
}
