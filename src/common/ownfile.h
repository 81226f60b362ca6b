#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>
#include <optional>

// Reading a settings file that decides where the password goes, so that
// nobody but its user can choose what it says: one open that follows no
// symbolic link and never blocks (a FIFO), the checks made on that open
// file, and the content read from it, never again by name.

// Which file a path named: the same device and inode is the same file, even
// when it was renamed over by another one in between.
struct FileIdentity {
    quint64 device = 0;
    quint64 inode = 0;

    friend bool operator==(const FileIdentity &, const FileIdentity &) = default;
};

struct OwnFile {
    enum class Status {
        Read,         // content holds the whole file
        Missing,      // nothing at the path
        SymbolicLink, // a link, which is not followed
        NotAFile,     // a folder, FIFO, device or socket
        OtherOwner,   // owned by neither the user nor the administrator
        TooLarge,     // above the size limit
        Unreadable,   // permissions or an I/O error
    };

    Status status = Status::Missing;
    QByteArray content;
    // The file read; nothing unless status is Read (on Windows always the
    // same value, as there is no inode to tell files apart).
    std::optional<FileIdentity> identity;
};

// Reads the file at path in one go, when it is a regular file of the user
// (or of the administrator, whom the user trusts anyway) of at most
// maxBytes. On Windows there is no owner and no inode to look at: only
// links, the kind of file and the size are checked there.
OwnFile ReadOwnFile(const QString &path, qint64 maxBytes);
