/*
 * Decides where the INI file lives and supplies the path helpers that decision needs.
 * ResolveIniPath classifies the program folder through folderKind. A folder whose resolved path
 * lies below an install prefix counts as installed; otherwise ownership inspects the entry itself.
 * On Unix that means its owner and write bits, with the user's private group allowed group write;
 * elsewhere it only checks that the entry is a real folder. Only a portable folder may hold the
 * file, and every other case falls back to the per-user configuration folder.
 */
#include "settings/paths.h"

#include "desktop/buildsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <algorithm>
#include <optional>
#include <string>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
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
    // canonicalFilePath is empty when the file cannot be resolved, so the absolute but unresolved
    // path serves instead.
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
    // QTemporaryFile replaces the XXXXXX with a unique suffix and removes the probe when it goes
    // out of scope, so a successful open leaves nothing behind.
    QTemporaryFile probe(AddTrailingBackslash(dir) + QStringLiteral(".zevur-probe-XXXXXX"));
    return probe.open();
}

QStringList InstallPrefixes()
{
    return {kInstallPrefix, QStringLiteral("/usr"), QStringLiteral("/usr/local")};
}

namespace {

enum class Folder { Portable, NotOwned, OpenToOthers, Installed };
enum class FileThere { None, Own, Other };

#ifdef Q_OS_UNIX
// The entry itself, never what a link at path points to. A trailing
// separator would make lstat follow a link to a folder.
std::optional<struct stat> entryStatus(const QString &path)
{
    const QString entry = path.size() > 1 && (path.endsWith(u'/') || path.endsWith(QDir::separator()))
        ? path.chopped(1)
        : path;
    struct stat status {};
    if (::lstat(QFile::encodeName(entry).constData(), &status) != 0)
        return std::nullopt;
    return status;
}

// The user's own group, which nobody else is in: where every user has one
// (Debian's and Ubuntu's default), folders are often made group-writable
// (umask 002) without opening them to anyone.
bool isPrivateGroup(gid_t gid)
{
    const struct passwd *user = ::getpwuid(::geteuid());
    if (!user || user->pw_gid != gid)
        return false;
    const std::string userName = user->pw_name;
    const struct group *group = ::getgrgid(gid);
    if (!group || userName != group->gr_name)
        return false;
    // Any listed member other than the user makes the group shared. An empty member list still
    // counts as private, since the user belongs through the primary group.
    for (char **member = group->gr_mem; member && *member; ++member) {
        if (userName != *member)
            return false;
    }
    return true;
}

Folder ownership(const QString &dir)
{
    const auto status = entryStatus(dir);
    // A missing entry, a link, a non-folder or a folder of another owner all give NotOwned.
    if (!status || !S_ISDIR(status->st_mode) || status->st_uid != ::geteuid())
        return Folder::NotOwned;
    if ((status->st_mode & S_IWOTH)
        || ((status->st_mode & S_IWGRP) && !isPrivateGroup(status->st_gid)))
        return Folder::OpenToOthers;
    return Folder::Portable;
}

FileThere fileThere(const QString &path)
{
    const auto status = entryStatus(path);
    // errno still holds lstat's error here. ENOENT means nothing is there; any other failure, such
    // as missing permission, is treated as something not the user's.
    if (!status)
        return errno == ENOENT ? FileThere::None : FileThere::Other;
    // A link, folder or device at the path, even one the user owns, is Other, so ResolveIniPath
    // neither reads nor creates the file there.
    return S_ISREG(status->st_mode) && status->st_uid == ::geteuid() ? FileThere::Own
                                                                     : FileThere::Other;
}
#else
// Windows keeps no owner bits here: a folder is the user's when it is one.
Folder ownership(const QString &dir)
{
    const QFileInfo info(dir);
    return info.isDir() && !info.isSymLink() ? Folder::Portable : Folder::NotOwned;
}

FileThere fileThere(const QString &path)
{
    const QFileInfo info(path);
    if (info.isSymLink())
        return FileThere::Other;
    if (!info.exists())
        return FileThere::None;
    return info.isFile() ? FileThere::Own : FileThere::Other;
}
#endif

// Whole path components: "/opt/zevur2" does not lie below "/opt/zevur".
bool isBelow(const QString &path, const QString &prefix)
{
    const QString canonicalPrefix = QFileInfo(prefix).canonicalFilePath();
    if (canonicalPrefix.isEmpty())
        return false;
    // Both sides are resolved paths, so a prefix reached through a link still matches, and a
    // prefix that does not exist matches nothing. "/" is tried besides the native separator
    // because resolved paths use "/".
    return path == canonicalPrefix || path.startsWith(AddTrailingBackslash(canonicalPrefix))
        || path.startsWith(canonicalPrefix + u'/');
}

Folder folderKind(const QString &dir, const QStringList &installPrefixes)
{
    const QString canonical = QFileInfo(dir).canonicalFilePath();
    if (canonical.isEmpty())
        return Folder::NotOwned;
    // The prefix test comes before ownership, so a folder the user owns below a prefix still
    // counts as Installed.
    if (std::any_of(installPrefixes.cbegin(), installPrefixes.cend(),
                    [&](const QString &prefix) { return isBelow(canonical, prefix); }))
        return Folder::Installed;
    return ownership(dir);
}

} // namespace

bool IsPortableDirectory(const QString &dir, const QStringList &installPrefixes)
{
    return folderKind(dir, installPrefixes) == Folder::Portable;
}

QString ResolveIniPath(const QString &appDir, const QString &userConfigDir,
                       const QStringList &installPrefixes, QString *notice)
{
    const QString besideProgram = AddTrailingBackslash(appDir) + kIniFileName;
    const QString userFile = AddTrailingBackslash(userConfigDir) + kIniFileName;
    const Folder folder = folderKind(appDir, installPrefixes);
    if (notice) {
        *notice = folder == Folder::OpenToOthers
            ? kFolderOpenToOthersText.toString().arg(QDir::toNativeSeparators(userFile))
            : QString();
    }
    if (folder == Folder::Portable) {
        const FileThere file = fileThere(besideProgram);
        // Example: a portable folder without an INI file yet is used only when a probe file can be
        // created there. A link or foreign file under that name sends the settings to the user
        // folder.
        if (file == FileThere::Own || (file == FileThere::None && IsDirectoryWritable(appDir)))
            return besideProgram;
    }
    return userFile;
}
