#pragma once

#include "history/historytypes.h"
#include "history/placedrows.h"
#include "history/sqlite.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <optional>

// The history database: one SQLite file per user with every check's
// reading and the newest figure of every month ever seen, per site. WAL
// journal and a busy timeout let the window and a --check from cron write
// at the same time. The schema's version is in PRAGMA user_version; a file
// of an older version is brought up to date when it is opened, one of a
// newer version is left alone.
//
// Every call returns an SQLite result code (SQLITE_OK, SQLITE_BUSY,
// SQLITE_FULL, SQLITE_CORRUPT ...) or kNewerSchema; what to make of a
// failure is the caller's matter.
class HistoryStore {
public:
    static constexpr int kSchemaVersion = 2;
    // Readings older than this many days are thinned to one per day, the
    // day's last; the months keep their figures for ever.
    static constexpr int kDaysOfEveryReading = 62;
    // A result code of our own: the file was written by a newer version.
    static constexpr int kNewerSchema = 1000;
    // Long enough for the other writer's transaction (a few milliseconds),
    // short enough that a file kept locked does not hold up a check.
    static constexpr int kBusyTimeoutMs = 1000;

    // Opens (or creates, readable by its owner only, in a folder that only
    // its owner can enter) the file at path and brings its schema up to date.
    int open(const QString &path);
    // Opens an existing file for reading only; creates and changes nothing.
    // A file of an older version is read as it is. SQLITE_EMPTY: the file
    // holds no history yet.
    int openForReading(const QString &path);
    void close() { m_db.close(); }
    bool isOpen() const { return m_db.isOpen(); }

    // One check made at taken (local time): the reading (the newest row's
    // month and figure, the limit) and the rows of its page, newest first,
    // in one transaction; then the site's readings of the days that have
    // just grown older than kDaysOfEveryReading are thinned.
    int record(const HistorySite &site, const QDateTime &taken, const QList<PlacedRow> &rows,
               double limit);

    // Which readings load() gives: those of a month (yyyymm) taken at
    // sinceUtc or later, or all of them.
    struct ReadingsOf {
        std::optional<int> month;
        qint64 sinceUtc = 0;
    };

    // The months of site and its readings, oldest first. On a failure
    // history keeps what was read before it.
    int load(const HistorySite &site, const ReadingsOf &readings, SiteHistory &history);
    // Only the readings.
    int readings(const HistorySite &site, const ReadingsOf &which, QList<StoredReading> &readings);
    // Every site the file knows.
    int sites(QList<HistorySite> &sites);
    // Puts what was saved of another file back: the readings and months it
    // lacks.
    int restore(const HistorySite &site, const SiteHistory &history);

    QString errorText() const { return m_db.errorText(); }

private:
    int migrate();
    int siteId(const HistorySite &site, bool create, std::optional<qint64> &id);
    int writeRows(qint64 site, qint64 takenUtc, const QList<PlacedRow> &rows);
    int loadMonths(qint64 site, QList<StoredMonth> &months);
    int loadReadings(qint64 site, const ReadingsOf &which, QList<StoredReading> &readings);
    int insertReading(qint64 site, const StoredReading &reading, int localDay, const char *sql);
    int thin(qint64 site, const QDateTime &taken);

    SqliteConnection m_db;
};
