// The history of checks: how large it grows and what a check's write costs.
//
//   zevur-historybench --file PATH [--years 10] [--sites 10] [--writes 100]
//     Generates the history of hourly checks of SITES sites over YEARS
//     years (every check through the program's own write, thinning
//     included) into the new file PATH and prints its size; then times
//     WRITES further checks of one site: with the file kept open, as the
//     window keeps it, and opened for each check, as --check opens it.
//   zevur-historybench --open-sqlite PATH | --open-qsqlite PATH
//     Opens the existing file PATH once, through the SQLite C library or
//     through Qt SQL's QSQLITE driver, reads its schema version and prints
//     the time that took in this fresh process (bench/run.sh runs both in
//     turns: the cost the choice of library adds to a process).

#include "history/historystore.h"
#include "history/placedrows.h"
#include "history/traffichistory.h"
#include "series.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <algorithm>
#include <cstdio>
#include <sqlite3.h>
#include <vector>

namespace {

constexpr int kHoursPerDay = 24;
constexpr int kDaysPerYear = 365;
// As a hoster's page: this month and eleven before it.
constexpr int kPageMonths = 12;
constexpr double kLimit = 10000;

HistorySite Site(int number)
{
    return {QStringLiteral("www.site%1.example").arg(number),
            QStringLiteral("/home/user/.config/Zezovi-Vozaz/site%1.ini").arg(number)};
}

// The page a check at taken finds: the month so far and the eleven before.
StatisticsResult PageAt(const QDateTime &taken, int site)
{
    StatisticsResult page;
    page.ok = true;
    page.limit = float(kLimit);
    const QDate today = taken.date();
    for (int back = kPageMonths - 1; back >= 0; --back) {
        const QDate month = today.addMonths(-back);
        const float full = float(3000 + 100 * site + 37 * month.month());
        const float soFar = back == 0
            ? full * float(today.day() * kHoursPerDay + taken.time().hour())
                / float(today.daysInMonth() * kHoursPerDay)
            : full;
        page.months.append({month.toString(QStringLiteral("yyyy-MM")), {}, {}, soFar});
    }
    page.currentTraffic = page.months.last().value;
    return page;
}

int Generate(const QString &path, int years, int sites, const QDateTime &start, QDateTime &end)
{
    QFile::remove(path);
    HistoryStore store;
    if (const int result = store.open(path); result != SQLITE_OK) {
        std::fprintf(stderr, "cannot open %s: %s\n", qPrintable(path), sqlite3_errstr(result));
        return 1;
    }
    QElapsedTimer timer;
    timer.start();
    const int hours = years * kDaysPerYear * kHoursPerDay;
    for (int hour = 0; hour < hours; ++hour) {
        const QDateTime taken = start.addSecs(qint64(hour) * 3600);
        for (int site = 0; site < sites; ++site) {
            const StatisticsResult page = PageAt(taken, site);
            const int result =
                store.record(Site(site), taken, PlaceRows(page.months, taken.date()), page.limit);
            if (result != SQLITE_OK) {
                std::fprintf(stderr, "write failed: %s\n", sqlite3_errstr(result));
                return 1;
            }
        }
        end = taken;
    }
    // Closing merges the log into the file.
    store.close();
    std::printf("generated years=%d sites=%d checks=%lld seconds=%.1f size_bytes=%lld\n", years,
                sites, qint64(hours) * sites, double(timer.nsecsElapsed()) / 1e9,
                QFileInfo(path).size());
    return 0;
}

void CountRows(const QString &path)
{
    sqlite3 *db = nullptr;
    sqlite3_open_v2(QFile::encodeName(path).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *query = nullptr;
    sqlite3_prepare_v2(db,
                       "SELECT (SELECT COUNT(*) FROM readings), (SELECT COUNT(*) FROM months),"
                       " (SELECT page_count * page_size FROM pragma_page_count, pragma_page_size),"
                       " (SELECT freelist_count FROM pragma_freelist_count)",
                       -1, &query, nullptr);
    if (sqlite3_step(query) == SQLITE_ROW) {
        std::printf("rows readings=%lld months=%lld pages_bytes=%lld free_pages=%lld\n",
                    sqlite3_column_int64(query, 0), sqlite3_column_int64(query, 1),
                    sqlite3_column_int64(query, 2), sqlite3_column_int64(query, 3));
    }
    sqlite3_finalize(query);
    sqlite3_close(db);
}

// A check's write: the reading, the page's months, thinning, and the month's
// readings read back for the recent pace.
void TimeWrites(const QString &path, int writes, const QDateTime &after)
{
    std::vector<double> kept;
    std::vector<double> opened;
    TrafficHistory window(path);
    for (int i = 1; i <= writes; ++i) {
        const QDateTime taken = after.addSecs(qint64(i) * 3600);
        const StatisticsResult page = PageAt(taken, 0);
        // The first write of the window opens the file: not a check's cost.
        if (i == 1)
            window.Record(Site(0), page, taken.addSecs(-60));
        QElapsedTimer timer;
        timer.start();
        const TrafficHistory::Recorded recorded = window.Record(Site(0), page, taken);
        kept.push_back(double(timer.nsecsElapsed()) / 1e6);

        const QDateTime later = taken.addSecs(1800);
        timer.restart();
        TrafficHistory(path).Record(Site(1), PageAt(later, 1), later);
        opened.push_back(double(timer.nsecsElapsed()) / 1e6);
        if (!recorded.message.isEmpty()) {
            std::fprintf(stderr, "a timed write did not go through: %s\n",
                         qPrintable(recorded.message));
        }
    }
    PrintSeries("write-kept-open", kept);
    PrintSeries("write-opened-per-check", opened);
}

int OpenWithSqlite(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    HistoryStore store;
    if (store.openForReading(path) != SQLITE_OK)
        return 1;
    std::printf("open_ms=%.4f\n", double(timer.nsecsElapsed()) / 1e6);
    return 0;
}

int OpenWithQSqlite(const QString &path)
{
    QElapsedTimer timer;
    timer.start();
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
        db.setDatabaseName(path);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open())
            return 1;
        QSqlQuery version(QStringLiteral("PRAGMA user_version"), db);
        if (!version.next())
            return 1;
        std::printf("open_ms=%.4f\n", double(timer.nsecsElapsed()) / 1e6);
    }
    QSqlDatabase::removeDatabase(QLatin1String(QSqlDatabase::defaultConnection));
    return 0;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption file(QStringLiteral("file"), QStringLiteral("history file"),
                                  QStringLiteral("PATH"));
    const QCommandLineOption years(QStringLiteral("years"), QStringLiteral("years"),
                                   QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption sites(QStringLiteral("sites"), QStringLiteral("sites"),
                                   QStringLiteral("N"), QStringLiteral("10"));
    const QCommandLineOption writes(QStringLiteral("writes"), QStringLiteral("timed writes"),
                                    QStringLiteral("N"), QStringLiteral("100"));
    const QCommandLineOption openSqlite(QStringLiteral("open-sqlite"), QStringLiteral("open"),
                                        QStringLiteral("PATH"));
    const QCommandLineOption openQSqlite(QStringLiteral("open-qsqlite"), QStringLiteral("open"),
                                         QStringLiteral("PATH"));
    parser.addOptions({file, years, sites, writes, openSqlite, openQSqlite});
    parser.process(app);
    if (parser.isSet(openSqlite))
        return OpenWithSqlite(parser.value(openSqlite));
    if (parser.isSet(openQSqlite))
        return OpenWithQSqlite(parser.value(openQSqlite));
    if (!parser.isSet(file)) {
        std::fprintf(
            stderr, "usage: zevur-historybench --file PATH [--years N] [--sites N] [--writes N]\n");
        return 2;
    }
    const QString path = parser.value(file);
    const QDateTime start(QDate(2016, 1, 1), QTime(0, 0));
    QDateTime end = start;
    if (Generate(path, parser.value(years).toInt(), parser.value(sites).toInt(), start, end) != 0)
        return 1;
    CountRows(path);
    TimeWrites(path, parser.value(writes).toInt(), end);
    return 0;
}
