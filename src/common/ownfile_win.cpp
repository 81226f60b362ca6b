#include "common/ownfile.h"

#include <QFile>
#include <QFileInfo>

// Windows gives every user a profile of their own and has no owner bits or
// inodes to compare here: links, the kind of file and the size are checked.
OwnFile ReadOwnFile(const QString &path, qint64 maxBytes)
{
    using Status = OwnFile::Status;
    const QFileInfo info(path);
    if (info.isSymLink() || info.isJunction())
        return {Status::SymbolicLink, {}, {}};
    if (!info.exists())
        return {Status::Missing, {}, {}};
    if (!info.isFile())
        return {Status::NotAFile, {}, {}};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {Status::Unreadable, {}, {}};
    OwnFile result;
    result.content = file.read(maxBytes + 1);
    if (result.content.size() > maxBytes)
        return {Status::TooLarge, {}, {}};
    result.status = Status::Read;
    result.identity = FileIdentity{};
    return result;
}
