#pragma once

// A second local user for tests of what other users can and cannot do:
// "nobody". Only root can act as another user; tests that need one skip
// with that reason otherwise.

#include <QByteArray>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QString>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

namespace OtherUser {

inline constexpr uid_t kNobody = 65534;
inline constexpr gid_t kNogroup = 65534;
// Exit status of a child that could not become nobody.
inline constexpr int kSwitchFailed = 125;

inline bool available()
{
    return ::geteuid() == 0;
}

// In a child process (after fork, or as a QProcess's child modifier):
// becomes nobody for good, or ends at once.
inline void becomeNobody()
{
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNogroup) != 0 || ::setuid(kNobody) != 0)
        ::_exit(kSwitchFailed);
}

// The process started as nobody.
inline void runAsNobody(QProcess &process)
{
    process.setChildProcessModifier(becomeNobody);
}

// Gives path (and everything below it) to nobody; links are given as links.
inline bool giveToNobody(const QString &path)
{
    bool given = ::lchown(QFile::encodeName(path).constData(), kNobody, kNogroup) == 0;
    QDirIterator below(path, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (below.hasNext())
        given = ::lchown(QFile::encodeName(below.next()).constData(), kNobody, kNogroup) == 0 && given;
    return given;
}

// Runs a shell command as nobody and returns its exit status (-1 when it
// did not run to its end).
inline int shellAsNobody(const QString &command)
{
    QProcess shell;
    runAsNobody(shell);
    shell.setProcessChannelMode(QProcess::ForwardedChannels);
    shell.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!shell.waitForFinished(30000) || shell.exitStatus() != QProcess::NormalExit)
        return -1;
    return shell.exitCode();
}

// Who /proc shows as the owner of a running process's files: the process's
// user, or root for a process that is not dumpable (no core dump, no ptrace
// by its own user).
inline uid_t procOwner(qint64 pid)
{
    struct stat status {};
    const QByteArray file = "/proc/" + QByteArray::number(pid) + "/status";
    if (::stat(file.constData(), &status) != 0)
        return uid_t(-1);
    return status.st_uid;
}

} // namespace OtherUser
