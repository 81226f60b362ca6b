/*
 * Exercises TrafficHistory, which records each evaluated page for a site, keyed by domain and
 * settings file, into an SQLite file and loads the site's months and readings back. Record merges
 * the page's months with the stored ones, adds a reading of the current figure and limit, and
 * answers with a message that stays empty on success; Load returns the history with a message of
 * its own. Each test starts from a fresh temporary folder, and Berlin time is set first so that
 * local days and UTC stamps are fixed. The cases cover merging, file modes and size, damaged,
 * newer or locked files, the thinning of old readings, and bringing a first-version file up to
 * date.
 */
#include "history/historystore.h"
#include "history/traffichistory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <ctime>
#include <sqlite3.h>
#include <sys/stat.h>

namespace {

const HistorySite kSite{QStringLiteral("www.example.org"),
                        QStringLiteral("/home/u/Zevur-Ezaz.ini")};

// A local time on the hour; the day comes first because most tests stay in one month.
QDateTime Local(int day, int hour = 12, int month = 6)
{
    return QDateTime(QDate(2026, month, day), QTime(hour, 0));
}

// An evaluated page: label and MB of each month, oldest first.
StatisticsResult Page(const QList<std::pair<QString, float>> &months, float limit = 1000)
{
    StatisticsResult result;
    result.ok = true;
    for (const auto &[label, value] : months)
        result.months.append({label, {}, {}, value});
    // Page needs at least one month, since the current figure is taken from the newest month.
    result.currentTraffic = months.last().second;
    result.limit = limit;
    return result;
}

QByteArray ReadAll(const QString &path)
{
    QFile file(path);
    // Gives an empty array when the file can't be opened, so a missing file never equals content
    // that has bytes.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

int Mode(const QString &path)
{
    struct stat status { };
    // Gives only the permission bits, such as 0600, or -1 when stat fails, so a missing file never
    // passes a mode check.
    return ::stat(QFile::encodeName(path).constData(), &status) == 0 ? int(status.st_mode & 0777)
                                                                     : -1;
}

QStringList Labels(const QList<StoredMonth> &months)
{
    QStringList labels;
    for (const StoredMonth &month : months)
        labels.append(month.label + (month.onPage ? QString() : QStringLiteral(" (Verlauf)")));
    return labels;
}

} // namespace

class TestTrafficHistory : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void recordsMonthsAndReadings();
    void laterCheckOfAnEarlierTimeKeepsNewerFigures();
    void twoSitesKeepTwoHistories();
    void privateFileInPrivateFolder();
    void pageOfManyLongRowsWritesLittle();
    void loadWithoutFileCreatesNothing();
    void notADatabaseIsSetAside();
    void damagedFileIsSetAsideWithWhatCanBeRead();
    void newerVersionIsLeftAlone();
    void lockedFileCostsOneLine();
    void oldReadingsThinnedToTheDaysLast();
    void versionOneFileBroughtUpToDate();
    void yearOfHourlyChecksStaysSmall();

private:
    // Two folder levels below the temporary folder that don't exist yet, so the tests see whether
    // TrafficHistory creates them.
    QString path() const
    {
        return m_dir->filePath(QStringLiteral("data/Zezovi-Vozaz/history.sqlite"));
    }
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestTrafficHistory::initTestCase()
{
    qputenv("TZ", "Europe/Berlin");
    tzset();
}

void TestTrafficHistory::init()
{
    // A fresh folder for each test; assigning destroys the previous QTemporaryDir, which removes
    // its files.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestTrafficHistory::recordsMonthsAndReadings()
{
    TrafficHistory history(path());
    // The first check, on day 10, stores three months and a reading of 100 MB, the newest month's
    // figure.
    QCOMPARE(history
                 .Record(kSite, Page({{"april 2026", 700}, {"mai 2026", 800}, {"juni 2026", 100}}),
                         Local(10))
                 .message,
             QString());
    // The page drops April and writes the new figures of May and June.
    QCOMPARE(history.Record(kSite, Page({{"mai 2026", 810}, {"juni 2026", 150}}, 1200), Local(12))
                 .message,
             QString());

    const TrafficHistory::Loaded loaded = history.Load(kSite, Local(12));
    QCOMPARE(loaded.message, QString());
    // April is no longer on the page but stays, marked as stored only; May and June carry the
    // second page's figures.
    QCOMPARE(Labels(loaded.history.months),
             (QStringList{"april 2026 (Verlauf)", "mai 2026", "juni 2026"}));
    QCOMPARE(loaded.history.months[0].megabytes, 700.0);
    QCOMPARE(loaded.history.months[1].megabytes, 810.0);
    QCOMPARE(loaded.history.months[1].month, 202605);
    QCOMPARE(loaded.history.months[2].megabytes, 150.0);
    // Each Record adds one reading with the page's newest figure and that page's limit, so the
    // second reading shows the 1200 passed with the second page.
    QCOMPARE(loaded.history.readings.size(), 2);
    QCOMPARE(loaded.history.readings[0].takenUtc, Local(10).toSecsSinceEpoch());
    QCOMPARE(loaded.history.readings[0].megabytes, 100.0);
    QCOMPARE(loaded.history.readings[0].limit, 1000.0);
    QCOMPARE(loaded.history.readings[1].megabytes, 150.0);
    QCOMPARE(loaded.history.readings[1].limit, 1200.0);
    QCOMPARE(loaded.history.readings[1].month, 202606);

    // Read by a process of its own, as --history does.
    TrafficHistory reader(path());
    QCOMPARE(reader.Load(kSite, Local(12)).history.readings.size(), 2);
}

void TestTrafficHistory::laterCheckOfAnEarlierTimeKeepsNewerFigures()
{
    // Two instances on one file; the second check is recorded after the first but is an hour
    // older.
    TrafficHistory window(path());
    TrafficHistory cron(path());
    window.Record(kSite, Page({{"mai 2026", 800}, {"juni 2026", 150}}), Local(12));
    cron.Record(kSite, Page({{"mai 2026", 790}, {"juni 2026", 140}}), Local(11));
    const SiteHistory history = window.Load(kSite, Local(12)).history;
    // The months keep the figures of the newer check, while both readings are stored because their
    // times differ.
    QCOMPARE(history.months[0].megabytes, 800.0);
    QCOMPARE(history.months[1].megabytes, 150.0);
    QCOMPARE(history.readings.size(), 2);
}

void TestTrafficHistory::twoSitesKeepTwoHistories()
{
    TrafficHistory history(path());
    // Same domain, another settings file: a separate site.
    const HistorySite otherCopy{kSite.domain, QStringLiteral("/opt/copy/Zevur-Ezaz.ini")};
    history.Record(kSite, Page({{"juni 2026", 150}}), Local(12));
    history.Record(otherCopy, Page({{"juni 2026", 990}}), Local(12));
    QCOMPARE(history.Load(kSite, Local(12)).history.months[0].megabytes, 150.0);
    QCOMPARE(history.Load(otherCopy, Local(12)).history.months[0].megabytes, 990.0);
    // Another domain with the same settings file finds nothing.
    QVERIFY(history.Load({QStringLiteral("www.example.com"), kSite.settingsFile}, Local(12))
                .history.months.isEmpty());
}

void TestTrafficHistory::privateFileInPrivateFolder()
{
    TrafficHistory history(path());
    QCOMPARE(history.Record(kSite, Page({{"juni 2026", 150}}), Local(12)).message, QString());
    // The folder is created with mode 0700, and the database and its -wal and -shm files with
    // 0600; Mode gives -1 for a missing file, so all three files must exist.
    QCOMPARE(Mode(QFileInfo(path()).path()), 0700);
    QCOMPARE(Mode(path()), 0600);
    QCOMPARE(Mode(path() + "-wal"), 0600);
    QCOMPARE(Mode(path() + "-shm"), 0600);
}

void TestTrafficHistory::pageOfManyLongRowsWritesLittle()
{
    StatisticsResult page;
    page.ok = true;
    // 700000 rows of 10000 characters, none naming a month except the newest.
    page.months = QList<MonthRow>(700000, MonthRow{QString(10000, u'x'), {}, {}, 5});
    page.months.last().label = QStringLiteral("juni 2026");
    TrafficHistory history(path());
    QCOMPARE(history.Record(kSite, page, Local(12)).message, QString());
    const SiteHistory stored = history.Load(kSite, Local(12)).history;
    // All but the newest row bear the same label and name no month: one row.
    QCOMPARE(stored.months.size(), 2);
    // The stored label is cut to kMaxLabelLength.
    QCOMPARE(stored.months[0].label.size(), kMaxLabelLength);
    // The file and its write-ahead log together must stay under 100 KiB.
    const qint64 written = QFileInfo(path()).size() + QFileInfo(path() + "-wal").size();
    QVERIFY2(written < 100 * 1024, qPrintable(QString::number(written)));
}

void TestTrafficHistory::loadWithoutFileCreatesNothing()
{
    TrafficHistory history(path());
    const TrafficHistory::Loaded loaded = history.Load(kSite, Local(12));
    QCOMPARE(loaded.message, QString());
    QVERIFY(loaded.history.months.isEmpty());
    // A Load does not create even the folder two levels up.
    QVERIFY(!QFileInfo::exists(QFileInfo(path()).path()));
}

void TestTrafficHistory::notADatabaseIsSetAside()
{
    QVERIFY(QDir().mkpath(QFileInfo(path()).path()));
    // 5000 bytes that can't be read as an SQLite database.
    const QByteArray garbage(5000, 'g');
    QFile file(path());
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(garbage);
    file.close();

    TrafficHistory history(path());
    const TrafficHistory::Recorded recorded =
        history.Record(kSite, Page({{"juni 2026", 150}}), Local(12));
    QVERIFY2(recorded.message.startsWith("Der Verlauf war beschädigt und wurde neu angelegt"),
             qPrintable(recorded.message));
    // The set-aside name adds .broken- and the UTC time of the check: noon in Berlin summer time
    // is 10:00 UTC.
    const QString broken = path() + ".broken-20260612T100000Z";
    QVERIFY2(recorded.message.endsWith(QFileInfo(broken).fileName()), qPrintable(recorded.message));
    // The unreadable file is kept byte for byte, and the new file holds this check's reading.
    QCOMPARE(ReadAll(broken), garbage);
    QCOMPARE(history.Load(kSite, Local(12)).history.readings.size(), 1);
}

// Pages of the readings' table are overwritten: the next check finds the
// damage, keeps the file, and takes the sites and months into a new one.
void TestTrafficHistory::damagedFileIsSetAsideWithWhatCanBeRead()
{
    {
        // 400 hourly checks from day 1 spread the readings table over several pages; the block
        // closes this instance before the file is edited.
        TrafficHistory history(path());
        for (int hour = 0; hour < 400; ++hour) {
            history.Record(
                kSite, Page({{"april 2026", 700}, {"mai 2026", 800}, {"juni 2026", float(hour)}}),
                Local(1, 0).addSecs(hour * 3600));
        }
    }
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path()).constData(), &db), SQLITE_OK);
    sqlite3_stmt *query = nullptr;
    // rootpage is the first page of the readings table's b-tree.
    sqlite3_prepare_v2(db, "SELECT rootpage FROM sqlite_schema WHERE name = 'readings'", -1, &query,
                       nullptr);
    QCOMPARE(sqlite3_step(query), SQLITE_ROW);
    const int root = sqlite3_column_int(query, 0);
    sqlite3_finalize(query);
    sqlite3_close(db);
    QFile file(path());
    QVERIFY(file.open(QIODevice::ReadWrite));
    // Pages are numbered from 1, and this offset takes 4096 bytes as the page size.
    QVERIFY(file.seek(qint64(root - 1) * 4096));
    file.write(QByteArray(4096, '\xa5'));
    file.close();

    TrafficHistory history(path());
    const TrafficHistory::Recorded recorded =
        history.Record(kSite, Page({{"juni 2026", 500}}), Local(20));
    QVERIFY2(recorded.message.startsWith("Der Verlauf war beschädigt"),
             qPrintable(recorded.message));
    // The check at noon on day 20, 10:00 UTC, names the set-aside file; a -wal file may be set
    // aside with it.
    const QString broken = QStringLiteral("history.sqlite.broken-20260620T100000Z");
    const QStringList setAside =
        QDir(QFileInfo(path()).path()).entryList({"history.sqlite.broken-*"}, QDir::Files);
    QVERIFY2(setAside == QStringList{broken} || setAside == (QStringList{broken, broken + "-wal"}),
             qPrintable(setAside.join(u' ')));
    const SiteHistory saved = history.Load(kSite, Local(20)).history;
    // Sites and months are carried into the new file: April and May as stored only, June from the
    // page.
    QCOMPARE(Labels(saved.months),
             (QStringList{"april 2026 (Verlauf)", "mai 2026 (Verlauf)", "juni 2026"}));
    // The old readings are lost with their table, so only this check's reading is there.
    QCOMPARE(saved.readings.size(), 1);
    QCOMPARE(saved.readings[0].megabytes, 500.0);
}

void TestTrafficHistory::newerVersionIsLeftAlone()
{
    {
        TrafficHistory history(path());
        history.Record(kSite, Page({{"juni 2026", 150}}), Local(12));
    }
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path()).constData(), &db), SQLITE_OK);
    // A schema version above any this program writes.
    QCOMPARE(sqlite3_exec(db, "PRAGMA user_version = 99", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    const QByteArray before = ReadAll(path());

    TrafficHistory history(path());
    // Record and Load each refuse with their own message naming the path.
    QCOMPARE(history.Record(kSite, Page({{"juni 2026", 200}}), Local(13)).message,
             "Verlauf nicht gespeichert: die Datei stammt von einer neueren Version des Programms ("
                 + path() + ")");
    QCOMPARE(history.Load(kSite, Local(13)).message,
             "Verlauf kann nicht gelesen werden: die Datei stammt von einer neueren Version des "
             "Programms ("
                 + path() + ")");
    // The file is left exactly as it was.
    QCOMPARE(ReadAll(path()), before);
}

void TestTrafficHistory::lockedFileCostsOneLine()
{
    TrafficHistory history(path());
    history.Record(kSite, Page({{"juni 2026", 150}}), Local(12));
    sqlite3 *other = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path()).constData(), &other), SQLITE_OK);
    // Another connection holds an exclusive lock on the file.
    QCOMPARE(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

    const TrafficHistory::Recorded recorded =
        history.Record(kSite, Page({{"juni 2026", 200}}), Local(13));
    // Record fails with a one-line message and gives no pace.
    QCOMPARE(recorded.message,
             "Verlauf nicht gespeichert: die Datei ist gesperrt (" + path() + ")");
    QVERIFY(!recorded.recentPace);

    sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(other);
    // Once the lock is released, recording works again; the failed check left no reading, so there
    // are two.
    QCOMPARE(history.Record(kSite, Page({{"juni 2026", 250}}), Local(14)).message, QString());
    QCOMPARE(history.Load(kSite, Local(14)).history.readings.size(), 2);
}

// Hourly checks for 70 days: the days before the last 62 keep their last
// reading only, the newer ones every reading.
void TestTrafficHistory::oldReadingsThinnedToTheDaysLast()
{
    TrafficHistory history(path());
    // Hourly checks across three months, ending at 0:00 on day 10.
    const QDateTime start = Local(1, 0, 4);
    const QDateTime end = Local(10, 0, 6);
    for (QDateTime taken = start; taken <= end; taken = taken.addSecs(3600)) {
        // Each page names only the month of its check and uses the hour as the figure.
        const QString month = taken.date().toString(QStringLiteral("MMMM yyyy"));
        QCOMPARE(history.Record(kSite, Page({{month, float(taken.time().hour())}}), taken).message,
                 QString());
    }
    const QList<StoredReading> readings = history.Load(kSite, end, true).history.readings;
    // Days before this one keep only their last reading.
    const QDate firstKept = end.date().addDays(-HistoryStore::kDaysOfEveryReading);
    QMap<QDate, QList<int>> hoursByDay;
    for (const StoredReading &reading : readings) {
        const QDateTime taken = QDateTime::fromSecsSinceEpoch(reading.takenUtc);
        hoursByDay[taken.date()].append(taken.time().hour());
    }
    QCOMPARE(hoursByDay.firstKey(), start.date());
    QCOMPARE(hoursByDay.lastKey(), end.date());
    for (auto day = hoursByDay.cbegin(); day != hoursByDay.cend(); ++day) {
        // Older days hold only their 23:00 reading, and later days before the last hold all 24,
        // since no summer time change falls in this span; the last day, with only its 0:00 check,
        // goes unchecked.
        if (day.key() < firstKept)
            QCOMPARE(day.value(), QList<int>{23});
        else if (day.key() < end.date())
            QCOMPARE(day.value().size(), 24);
    }
    // No day is dropped entirely.
    QCOMPARE(hoursByDay.size(), start.daysTo(end) + 1);
}

// A file as the first version wrote it: readings without their day. Brought
// up to date, its readings are thinned like new ones and its months stay.
void TestTrafficHistory::versionOneFileBroughtUpToDate()
{
    QVERIFY(QDir().mkpath(QFileInfo(path()).path()));
    sqlite3 *db = nullptr;
    QCOMPARE(sqlite3_open(QFile::encodeName(path()).constData(), &db), SQLITE_OK);
    // The first version's schema: readings are keyed by site and UTC time with no local day, and
    // months are indexed by month when named and by label otherwise.
    const QByteArray versionOne =
        "PRAGMA journal_mode = WAL;"
        "CREATE TABLE sites (id INTEGER PRIMARY KEY, domain TEXT NOT NULL,"
        " settings_file TEXT NOT NULL, UNIQUE (domain, settings_file));"
        "CREATE TABLE readings (site INTEGER NOT NULL REFERENCES sites (id),"
        " taken_utc INTEGER NOT NULL, month INTEGER, megabytes REAL NOT NULL,"
        " limit_mb REAL NOT NULL, PRIMARY KEY (site, taken_utc)) WITHOUT ROWID;"
        "CREATE TABLE months (site INTEGER NOT NULL REFERENCES sites (id), label TEXT NOT NULL,"
        " month INTEGER, place INTEGER NOT NULL, megabytes REAL NOT NULL,"
        " seen_utc INTEGER NOT NULL);"
        "CREATE UNIQUE INDEX months_by_month ON months (site, month) WHERE month IS NOT NULL;"
        "CREATE UNIQUE INDEX months_by_label ON months (site, label) WHERE month IS NULL;"
        "INSERT INTO sites VALUES (1, 'www.example.org', '/home/u/Zevur-Ezaz.ini');"
        // 1 March 2026, 8:00, 12:00 and 23:30 in Berlin.
        "INSERT INTO readings VALUES (1, 1772348400, 202603, 10, 1000);"
        "INSERT INTO readings VALUES (1, 1772362800, 202603, 12, 1000);"
        "INSERT INTO readings VALUES (1, 1772404200, 202603, 15, 1000);"
        "INSERT INTO months VALUES (1, 'märz 2026', 202603, 202603, 15, 1772404200);"
        "PRAGMA user_version = 1;";
    QCOMPARE(sqlite3_exec(db, versionOne.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);

    TrafficHistory history(path());
    // The first Record on the old file brings it up to date.
    QCOMPARE(
        history.Record(kSite, Page({{"märz 2026", 15}, {"juni 2026", 150}}), Local(12)).message,
        QString());
    const SiteHistory upToDate = history.Load(kSite, Local(12), true).history;
    // The day's three readings are thinned to its last, 15 MB at the latest stamp, and the new
    // check adds one.
    QCOMPARE(upToDate.readings.size(), 2);
    QCOMPARE(upToDate.readings[0].takenUtc, 1772404200);
    QCOMPARE(upToDate.readings[0].megabytes, 15.0);
    QCOMPARE(Labels(upToDate.months), (QStringList{"märz 2026", "juni 2026"}));

    QCOMPARE(sqlite3_open(QFile::encodeName(path()).constData(), &db), SQLITE_OK);
    sqlite3_stmt *query = nullptr;
    sqlite3_prepare_v2(
        db, "SELECT (SELECT local_day FROM readings), user_version FROM pragma_user_version", -1,
        &query, nullptr);
    QCOMPARE(sqlite3_step(query), SQLITE_ROW);
    QCOMPARE(sqlite3_column_int(query, 0), 20260301);
    QCOMPARE(sqlite3_column_int(query, 1), HistoryStore::kSchemaVersion);
    sqlite3_finalize(query);
    sqlite3_close(db);
}

// A year of hourly checks of one site: the days before the last 62 keep one
// reading each, and what a reading takes in the file keeps ten years of
// ten sites under 5 MB. (bench/run.sh writes those ten years.)
void TestTrafficHistory::yearOfHourlyChecksStaysSmall()
{
    {
        // 8760 hourly checks, each page showing the last 12 months labelled yyyy-MM; the block
        // closes the instance before the file is measured.
        TrafficHistory history(path());
        const QDateTime start(QDate(2026, 1, 1), QTime(0, 0));
        for (int hour = 0; hour < 365 * 24; ++hour) {
            const QDateTime taken = start.addSecs(qint64(hour) * 3600);
            QList<std::pair<QString, float>> page;
            for (int back = 11; back >= 0; --back) {
                page.append({taken.date().addMonths(-back).toString(QStringLiteral("yyyy-MM")),
                             float(hour)});
            }
            QCOMPARE(history.Record(kSite, Page(page), taken).message, QString());
        }
    }
    TrafficHistory history(path());
    const qsizetype readings = history.Load(kSite, Local(1), true).history.readings.size();
    // The last kDaysOfEveryReading days, plus today, keep every reading.
    constexpr int kEveryReadingDays = HistoryStore::kDaysOfEveryReading + 1; // today's too
    // Each older day keeps one reading and each recent day 24.
    QCOMPARE(readings, (365 - kEveryReadingDays) + kEveryReadingDays * 24);

    const double bytesPerReading = double(QFileInfo(path()).size()) / double(readings);
    constexpr int kSites = 10;
    constexpr int kYears = 10;
    // The file size per reading is scaled to ten sites over ten years of thinned readings and must
    // stay under 5 MB.
    const double tenYearsOfTenSites =
        bytesPerReading * kSites * (kYears * 365 - kEveryReadingDays + kEveryReadingDays * 24);
    QVERIFY2(tenYearsOfTenSites < 5e6, qPrintable(QString::number(bytesPerReading)));
}

QTEST_APPLESS_MAIN(TestTrafficHistory)
#include "tst_traffichistory.moc"
