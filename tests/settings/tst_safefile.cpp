// Replacing the program's own files (settings, autostart entry, Prometheus
// file) when the disk fails, when the path is a link, and after a crash
// left a new file behind.

#include "common/safefile.h"
#include "support/otheruser.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// While set, fsync fails as a dying disk makes it fail.
bool g_syncFails = false;

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// Makes the file's modification time lie seconds in the past.
bool age(const QString &path, int seconds)
{
    struct timeval times[2] {};
    ::gettimeofday(&times[0], nullptr);
    times[0].tv_sec -= seconds;
    times[1] = times[0];
    return ::lutimes(QFile::encodeName(path).constData(), times) == 0;
}

int modeOf(const QString &path)
{
    struct stat status {};
    return ::lstat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 07777)
                                                                       : -1;
}

} // namespace

// Linked into this test in place of the C library's: the program's code
// calls this one.
extern "C" int fsync(int fd)
{
    if (g_syncFails) {
        errno = EIO;
        return -1;
    }
    return int(::syscall(SYS_fsync, fd));
}

class TestSafeFile : public QObject {
    Q_OBJECT

private slots:
    void init();
    void failedSyncKeepsOldFile();
    void linkToReadOnlyFileIsReplaced();
    void staleTemporaries_data();
    void staleTemporaries();

private:
    QString path(const QString &name = QStringLiteral("Zevur-Ezaz.ini")) const
    {
        return m_dir->filePath(name);
    }
    QStringList entries() const
    {
        return QDir(m_dir->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                       QDir::Name);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSafeFile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// The data never reached the disk: the caller hears why, the old file is
// whole, and the new one is gone.
void TestSafeFile::failedSyncKeepsOldFile()
{
    QVERIFY(writeFile(path(), "[common]\n0=ALT\n"));
    g_syncFails = true;
    QString error;
    const bool replaced = ReplaceFile(path(), "[common]\n0=NEU\n", kPrivateFileMode, &error);
    g_syncFails = false;

    QVERIFY(!replaced);
    QCOMPARE(error, QString::fromLocal8Bit(std::strerror(EIO)));
    QCOMPARE(readFile(path()), QByteArray("[common]\n0=ALT\n"));
    QCOMPARE(entries(), QStringList{QStringLiteral("Zevur-Ezaz.ini")});
}

// The link is replaced by a regular file with the new content; the file it
// points to, read-only, is not written. Run as a user other than root, for
// whom every file is writable and a check of the target would pass unseen.
void TestSafeFile::linkToReadOnlyFileIsReplaced()
{
    const QString target = path(QStringLiteral("ziel.ini"));
    QVERIFY(writeFile(target, "ALT\n"));
    QVERIFY(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::ReadGroup
                                              | QFileDevice::ReadOther));
    QVERIFY(QFile::link(target, path()));

    if (OtherUser::available()) {
        QVERIFY(OtherUser::giveToNobody(m_dir->path()));
        const pid_t child = ::fork();
        QVERIFY(child >= 0);
        if (child == 0) {
            OtherUser::becomeNobody();
            ::_exit(ReplaceFile(path(), "NEU\n", kPrivateFileMode) ? 0 : 1);
        }
        int status = 0;
        QCOMPARE(::waitpid(child, &status, 0), child);
        QVERIFY(WIFEXITED(status));
        if (WEXITSTATUS(status) == OtherUser::kSwitchFailed)
            QSKIP("this machine does not let root act as nobody");
        QCOMPARE(WEXITSTATUS(status), 0);
    } else {
        QVERIFY(ReplaceFile(path(), "NEU\n", kPrivateFileMode));
    }

    QVERIFY(!QFileInfo(path()).isSymLink());
    QCOMPARE(readFile(path()), QByteArray("NEU\n"));
    QCOMPARE(modeOf(path()), 0600);
    QCOMPARE(readFile(target), QByteArray("ALT\n"));
    QCOMPARE(modeOf(target), 0444);
}

// A crash between writing and renaming leaves the new file behind. The next
// write removes such files once they are old enough that no other write
// can still be busy with them; nothing else goes.
void TestSafeFile::staleTemporaries_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("ageSeconds");
    QTest::addColumn<QString>("kind"); // "file", "link", "other user"
    QTest::addColumn<bool>("removed");

    const int stale = kStaleTemporaryAgeSeconds + 5;
    QTest::newRow("left by a crash") << ".Zevur-Ezaz.ini.aB3xY9" << stale << "file" << true;
    QTest::newRow("a write still busy") << ".Zevur-Ezaz.ini.aB3xY9" << 5 << "file" << false;
    QTest::newRow("of another file") << ".traffic.prom.aB3xY9" << stale << "file" << false;
    QTest::newRow("not our pattern") << ".Zevur-Ezaz.ini.aB3xY" << stale << "file" << false;
    QTest::newRow("not our pattern either") << ".Zevur-Ezaz.ini.aB3-Y9" << stale << "file" << false;
    QTest::newRow("a link of that name") << ".Zevur-Ezaz.ini.aB3xY9" << stale << "link" << false;
    QTest::newRow("another user's") << ".Zevur-Ezaz.ini.aB3xY9" << stale << "other user" << false;
}

void TestSafeFile::staleTemporaries()
{
    QFETCH(QString, name);
    QFETCH(int, ageSeconds);
    QFETCH(QString, kind);
    QFETCH(bool, removed);
    QVERIFY(writeFile(path(QStringLiteral("elsewhere")), "x"));
    if (kind == u"link") {
        QVERIFY(QFile::link(path(QStringLiteral("elsewhere")), path(name)));
    } else {
        QVERIFY(writeFile(path(name), "[common]\n0=HALB"));
        if (kind == u"other user") {
            if (!OtherUser::available())
                QSKIP("only root can give a file to another user");
            QVERIFY(OtherUser::giveToNobody(path(name)));
        }
    }
    QVERIFY(age(path(name), ageSeconds));

    QVERIFY(ReplaceFile(path(), "[common]\n0=NEU\n", kPrivateFileMode));

    QCOMPARE(QFileInfo(path(name)).isSymLink() || QFileInfo::exists(path(name)), !removed);
    QCOMPARE(readFile(path(QStringLiteral("elsewhere"))), QByteArray("x"));
    QCOMPARE(entries().size(), removed ? 2 : 3); // no new file of this write left either
}

QTEST_GUILESS_MAIN(TestSafeFile)
#include "tst_safefile.moc"
