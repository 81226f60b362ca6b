#include "common/safefile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <QRegularExpression>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#else
#include <QSaveFile>
#endif

namespace {

#ifdef Q_OS_UNIX
mode_t toMode(QFileDevice::Permissions permissions)
{
    mode_t mode = 0;
    if (permissions & QFileDevice::ReadOwner) mode |= S_IRUSR;
    if (permissions & QFileDevice::WriteOwner) mode |= S_IWUSR;
    if (permissions & QFileDevice::ExeOwner) mode |= S_IXUSR;
    if (permissions & QFileDevice::ReadGroup) mode |= S_IRGRP;
    if (permissions & QFileDevice::WriteGroup) mode |= S_IWGRP;
    if (permissions & QFileDevice::ExeGroup) mode |= S_IXGRP;
    if (permissions & QFileDevice::ReadOther) mode |= S_IROTH;
    if (permissions & QFileDevice::WriteOther) mode |= S_IWOTH;
    if (permissions & QFileDevice::ExeOther) mode |= S_IXOTH;
    return mode;
}

QFileDevice::Permissions fromMode(mode_t mode)
{
    QFileDevice::Permissions permissions;
    if (mode & S_IRUSR) permissions |= QFileDevice::ReadOwner | QFileDevice::ReadUser;
    if (mode & S_IWUSR) permissions |= QFileDevice::WriteOwner | QFileDevice::WriteUser;
    if (mode & S_IXUSR) permissions |= QFileDevice::ExeOwner | QFileDevice::ExeUser;
    if (mode & S_IRGRP) permissions |= QFileDevice::ReadGroup;
    if (mode & S_IWGRP) permissions |= QFileDevice::WriteGroup;
    if (mode & S_IXGRP) permissions |= QFileDevice::ExeGroup;
    if (mode & S_IROTH) permissions |= QFileDevice::ReadOther;
    if (mode & S_IWOTH) permissions |= QFileDevice::WriteOther;
    if (mode & S_IXOTH) permissions |= QFileDevice::ExeOther;
    return permissions;
}

bool fail(QString *errorText, int error)
{
    if (errorText)
        *errorText = QString::fromLocal8Bit(std::strerror(error));
    return false;
}

bool writeAll(int fd, const QByteArray &content)
{
    const char *data = content.constData();
    qsizetype left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            if (written == 0)
                errno = ENOSPC;
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// The new file of a write is ".<name>." followed by six letters or digits
// (mkostemp's XXXXXX).
const char kTemporarySuffix[] = "XXXXXX";

QByteArray temporaryTemplate(const QFileInfo &target)
{
    return QFile::encodeName(target.absolutePath() + QStringLiteral("/.") + target.fileName()
                             + u'.' + QLatin1String(kTemporarySuffix));
}

// Only our own regular files of that pattern: a link or another user's
// file of that name is none of ours.
void removeStaleTemporaries(const QFileInfo &target)
{
    const QRegularExpression pattern(
        QStringLiteral("^\\.%1\\.[A-Za-z0-9]{%2}$")
            .arg(QRegularExpression::escape(target.fileName()),
                 QString::number(sizeof(kTemporarySuffix) - 1)));
    const QDir folder(target.absolutePath());
    const time_t now = std::time(nullptr);
    const QStringList names =
        folder.entryList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        if (!pattern.match(name).hasMatch())
            continue;
        const QByteArray path = QFile::encodeName(folder.filePath(name));
        struct stat status {};
        if (::lstat(path.constData(), &status) == 0 && S_ISREG(status.st_mode)
            && status.st_uid == ::geteuid()
            && now - status.st_mtime >= kStaleTemporaryAgeSeconds)
            ::unlink(path.constData());
    }
}
#endif

} // namespace

bool MakePrivatePath(const QString &dir)
{
    const QString absolute = QDir::cleanPath(QDir(dir).absolutePath());
    if (QFileInfo(absolute).isDir())
        return true;
    const QString parent = QFileInfo(absolute).path();
    if (parent != absolute && !MakePrivatePath(parent))
        return false;
#ifdef Q_OS_UNIX
    // Made with the final mode, so that it is never open to others, not even briefly.
    if (::mkdir(QFile::encodeName(absolute).constData(), S_IRWXU) != 0 && errno != EEXIST)
        return false;
    return QFileInfo(absolute).isDir();
#else
    return QDir().mkdir(absolute) || QFileInfo(absolute).isDir();
#endif
}

std::optional<QFileDevice::Permissions> RegularFilePermissions(const QString &path)
{
#ifdef Q_OS_UNIX
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0 || !S_ISREG(status.st_mode))
        return std::nullopt;
    return fromMode(status.st_mode);
#else
    const QFileInfo info(path);
    if (!info.isFile() || info.isSymLink())
        return std::nullopt;
    return info.permissions();
#endif
}

#ifdef Q_OS_UNIX
// Written by hand instead of with QSaveFile: QSaveFile follows a symbolic
// link to its target, and Qt 6.4 renames the new file into place even when
// the buffer could not be flushed (a full disk), leaving a cut file behind.
bool ReplaceFile(const QString &path, const QByteArray &content, QFileDevice::Permissions mode,
                 QString *errorText, FileIdentity *writtenFile)
{
    const QFileInfo target(path);
    // A file its owner made read-only stays, as QSaveFile would have it.
    if (!target.isSymLink() && target.exists() && !target.isWritable())
        return fail(errorText, EACCES);
    removeStaleTemporaries(target);
    QByteArray temporary = temporaryTemplate(target);
    const int fd = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (fd < 0)
        return fail(errorText, errno);
    struct stat created {};
    const bool written = ::fchmod(fd, toMode(mode)) == 0 && writeAll(fd, content)
        && ::fsync(fd) == 0 && ::fstat(fd, &created) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    const int closeError = errno;
    // rename() replaces a link at path by the new file instead of following it.
    if (written && closed
        && ::rename(temporary.constData(), QFile::encodeName(target.absoluteFilePath()).constData())
            == 0) {
        if (writtenFile)
            *writtenFile = {quint64(created.st_dev), quint64(created.st_ino)};
        return true;
    }
    const int error = !written ? writeError : !closed ? closeError : errno;
    ::unlink(temporary.constData());
    return fail(errorText, error);
}
#else
// QSaveFile's new files carry a name of its own, and there is no inode to
// report.
bool ReplaceFile(const QString &path, const QByteArray &content, QFileDevice::Permissions mode,
                 QString *errorText, FileIdentity *writtenFile)
{
    QSaveFile file(path);
    const bool written = file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)
        && file.write(content) == content.size() && file.setPermissions(mode);
    if (!written) {
        if (errorText)
            *errorText = file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        if (errorText)
            *errorText = file.errorString();
        return false;
    }
    if (writtenFile)
        *writtenFile = FileIdentity{};
    return true;
}
#endif
