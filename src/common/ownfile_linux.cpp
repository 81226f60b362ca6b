/*
 * Implements ReadOwnFile with POSIX calls. An lstat screens the path first. A single open with
 * O_NOFOLLOW and O_NONBLOCK then gives a descriptor whose fstat is checked for kind, owner and
 * size, and readAll takes the content from that same descriptor. Descriptor closes it on every
 * return path. failedOpen maps errno from lstat and open to a status.
 */
#include "common/ownfile.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Status = OwnFile::Status;

// Not copyable, so the descriptor is closed exactly once; a negative value from a failed open is
// never closed.
class Descriptor {
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;

    int fd() const { return m_fd; }

private:
    int m_fd;
};

Status kindOf(const struct stat &status)
{
    if (S_ISLNK(status.st_mode))
        return Status::SymbolicLink;
    if (!S_ISREG(status.st_mode))
        return Status::NotAFile;
    return Status::Read;
}

Status failedOpen(int error)
{
    switch (error) {
    case ENOENT:
        return Status::Missing;
    case ELOOP: // O_NOFOLLOW met a link
        return Status::SymbolicLink;
    default:
        return Status::Unreadable;
    }
}

bool trustedOwner(uid_t owner)
{
    // The effective user or root (uid 0).
    return owner == ::geteuid() || owner == 0;
}

// At most maxBytes + 1 bytes, so that a file that grew after fstat still
// shows as too large instead of being cut. expected: the size fstat gave.
bool readAll(int fd, qint64 expected, qint64 maxBytes, QByteArray &content)
{
    // With expected 100 and maxBytes 1000, the buffer starts at 101. A file still 100 bytes long
    // ends on a read of 0 at 100 bytes. A file grown to 5000 bytes makes the buffer double up to
    // 1001 and stop there, and the caller then reports TooLarge.
    const qint64 limit = maxBytes + 1;
    content.resize(qMin(expected + 1, limit));
    qint64 filled = 0;
    for (;;) {
        if (filled == content.size()) {
            if (filled == limit)
                break;
            content.resize(qMin(2 * filled, limit));
        }
        const ssize_t got = ::read(fd, content.data() + filled, size_t(content.size() - filled));
        // A read cut short by a signal is retried.
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        if (got == 0)
            break;
        filled += got;
    }
    content.truncate(filled);
    content.squeeze();
    return true;
}

} // namespace

OwnFile ReadOwnFile(const QString &path, qint64 maxBytes)
{
    const QByteArray name = QFile::encodeName(path);
    // Looked at before opening, so that a device is never opened at all;
    // what counts is the check of the open file below.
    struct stat before {};
    if (::lstat(name.constData(), &before) != 0)
        return {failedOpen(errno), {}, {}};
    if (const Status kind = kindOf(before); kind != Status::Read)
        return {kind, {}, {}};

    // O_NONBLOCK keeps the open from hanging if a FIFO replaced the file after the lstat; the
    // fstat below then reports it as NotAFile.
    const Descriptor file(::open(name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (file.fd() < 0)
        return {failedOpen(errno), {}, {}};
    struct stat opened {};
    if (::fstat(file.fd(), &opened) != 0)
        return {Status::Unreadable, {}, {}};
    if (const Status kind = kindOf(opened); kind != Status::Read)
        return {kind, {}, {}};
    if (!trustedOwner(opened.st_uid))
        return {Status::OtherOwner, {}, {}};
    // Checked against fstat before any byte is read.
    if (opened.st_size > maxBytes)
        return {Status::TooLarge, {}, {}};

    OwnFile result;
    if (!readAll(file.fd(), opened.st_size, maxBytes, result.content))
        return {Status::Unreadable, {}, {}};
    if (result.content.size() > maxBytes)
        return {Status::TooLarge, {}, {}};
    result.status = Status::Read;
    // The identity comes from the fstat of the open descriptor, so it names the file actually
    // read.
    result.identity = FileIdentity{quint64(opened.st_dev), quint64(opened.st_ino)};
    return result;
}
