/*
 * Tests that TrafficHistory fails without damage on a full or read-only file system. m_root comes
 * from ZEVUR_SMALL_FS, and the whole case is skipped when it is unset. init remounts the root
 * writable and empties it before each test. fullFileSystem stores readings until the disk fills,
 * then frees room and checks that storing works again. Both tests then check the file with
 * SQLite's integrity check.
 */
#include "history/traffichistory.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

StatisticsResult Page(float current)
{
    StatisticsResult result;
    result.ok = true;
    // Limit 1000; the newest month's traffic is also the current traffic.
    result.limit = 1000;
    // Long labels, so that every check needs new pages in the file.
    for (int month = 1; month <= 6; ++month)
        result.months.append(
            {QStringLiteral("%1/2026 ").arg(month) + QString(50, u'x'), {}, {}, 1});
    result.months.append({QStringLiteral("juni 2026"), {}, {}, current});
    result.currentTraffic = current;
    return result;
}

// Takes the free blocks of the file system the path lies on, leaving none.
bool FillUp(const QString &path)
{
    // O_EXCL makes this fail if the filler file already exists.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
    if (fd < 0)
        return false;
    const QByteArray block(512, 'x');
    // Writes 512-byte blocks until a write fails or writes nothing.
    while (::write(fd, block.constData(), size_t(block.size())) > 0) {
    }
    // Counts as full only when writing stopped for lack of space. errno is read before close so
    // that close cannot change it.
    const bool full = errno == ENOSPC;
    ::close(fd);
    return full;
}

// Returns "ok" for a whole file, otherwise the first line of problems SQLite reports, or its error
// message when the check gives no row.
QString IntegrityOf(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *check = nullptr;
    sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr);
    const QString result = sqlite3_step(check) == SQLITE_ROW
        ? QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)))
        : QString::fromUtf8(sqlite3_errmsg(db));
    sqlite3_finalize(check);
    sqlite3_close(db);
    return result;
}

} // namespace

// The history on a file system that is full or read-only, in a mount
// namespace of its own (with-small-filesystem.sh): the check goes on, the
// file keeps what it had.
class TestHistoryFileSystem : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void fullFileSystem();
    void readOnlyFileSystem();

private:
    // The history file lies under the small file system's root.
    QString path() const { return m_root + QStringLiteral("/data/Zezovi-Vozaz/history.sqlite"); }
    QString m_root;
};

void TestHistoryFileSystem::initTestCase()
{
    qputenv("TZ", "UTC");
    m_root = qEnvironmentVariable("ZEVUR_SMALL_FS");
    if (m_root.isEmpty())
        QSKIP("needs a small file system of its own: run through with-small-filesystem.sh");
}

void TestHistoryFileSystem::init()
{
    // A test that stopped midway may have left the root read-only. The result is not checked
    // because the remount can fail without harm.
    QProcess::execute(QStringLiteral("mount"), {"-o", "remount,rw", m_root});
    QDir(m_root).removeRecursively();
    QDir().mkpath(m_root);
}

void TestHistoryFileSystem::fullFileSystem()
{
    TrafficHistory history(path());
    const QDateTime start(QDate(2026, 6, 1), QTime(0, 0));
    // The first reading is stored while there is still room.
    QCOMPARE(history.Record({"www.example.org", "/a.ini"}, Page(1), start).message, QString());
    QVERIFY(FillUp(m_root + QStringLiteral("/filler")));

    QString message;
    int stored = 1;
    // Stores one reading per hour, at most 199, until one returns a message. stored counts the
    // readings that went in.
    for (int hour = 1; hour < 200 && message.isEmpty(); ++hour) {
        message =
            history.Record({"www.example.org", "/a.ini"}, Page(hour), start.addSecs(hour * 3600))
                .message;
        stored += message.isEmpty() ? 1 : 0;
    }
    QCOMPARE(message, "Verlauf nicht gespeichert: der Datenträger ist voll (" + path() + ")");
    // The failed write neither lost nor added a reading.
    QCOMPARE(history.Load({"www.example.org", "/a.ini"}, start).history.readings.size(), stored);

    // Room again: the next check is stored, the file is whole.
    QVERIFY(QFile::remove(m_root + QStringLiteral("/filler")));
    // Ten days later, in a new slot, after the filler is removed.
    QCOMPARE(history.Record({"www.example.org", "/a.ini"}, Page(500), start.addDays(10)).message,
             QString());
    QCOMPARE(history.Load({"www.example.org", "/a.ini"}, start).history.readings.size(),
             stored + 1);
    QCOMPARE(IntegrityOf(path()), QStringLiteral("ok"));
}

void TestHistoryFileSystem::readOnlyFileSystem()
{
    const QDateTime start(QDate(2026, 6, 1), QTime(0, 0));
    QCOMPARE(TrafficHistory(path()).Record({"www.example.org", "/a.ini"}, Page(1), start).message,
             QString());
    // Remounted read-only after one stored reading.
    QCOMPARE(QProcess::execute(QStringLiteral("mount"), {"-o", "remount,ro", m_root}), 0);

    // A new TrafficHistory opens the file only after the remount.
    TrafficHistory history(path());
    const QString message =
        history.Record({"www.example.org", "/a.ini"}, Page(2), start.addSecs(3600)).message;
    // Only the start is compared, because the rest of the message depends on how the write fails.
    QVERIFY2(message.startsWith(QStringLiteral("Verlauf nicht gespeichert: die Datei kann nicht ")),
             qPrintable(message));
    QCOMPARE(QProcess::execute(QStringLiteral("mount"), {"-o", "remount,rw", m_root}), 0);
    QCOMPARE(IntegrityOf(path()), QStringLiteral("ok"));
    // Only the reading from before the remount is stored.
    QCOMPARE(history.Load({"www.example.org", "/a.ini"}, start).history.readings.size(), 1);
}

QTEST_GUILESS_MAIN(TestHistoryFileSystem)
#include "tst_historyfilesystem.moc"
