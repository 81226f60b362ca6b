#pragma once

#include "common/ownfile.h"

#include <QByteArray>
#include <QFileDevice>
#include <QString>
#include <optional>

// Writing the program's own files so that a failure never costs the old
// content and never passes for success.

// Owner-only modes: the files may hold the scrambled password.
inline constexpr QFileDevice::Permissions kPrivateFileMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner;
inline constexpr QFileDevice::Permissions kPrivateFolderMode =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Creates dir and its missing parents, each new one readable by its owner
// only; folders that exist are left as they are. Returns whether dir is a
// folder now.
bool MakePrivatePath(const QString &dir);

// Replaces the file at path with content: written unbuffered to a new file
// beside it, synced, then renamed over path, so that a full disk or any other
// failure leaves the old file whole. A symbolic link at path is replaced by
// the new file; the file it points to is never written. The new file gets
// mode. A file that is not writable is refused. On failure returns false and, when errorText is given, why.
// On success written, when given, names the new file. New files left
// beside path by a write that never finished (a crash) are removed once
// they are kStaleTemporaryAge old.
bool ReplaceFile(const QString &path, const QByteArray &content, QFileDevice::Permissions mode,
                 QString *errorText = nullptr, FileIdentity *written = nullptr);

// Long enough that no write still running beside ours (another check of
// the same site) loses its new file.
inline constexpr int kStaleTemporaryAgeSeconds = 60;

// The permission bits of a regular file at path; nothing for a missing file,
// a folder or a symbolic link (whose target is not looked at).
std::optional<QFileDevice::Permissions> RegularFilePermissions(const QString &path);
