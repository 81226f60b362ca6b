#include "history/historystore.h"

#include "common/safefile.h"

#include <QFile>
#include <QFileInfo>
#include <sqlite3.h>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// The schema of each version, as the steps from the one before. A new file
// goes through every step, so that it ends up exactly as an old one that
// was brought up to date.
const char *const kSchemaSteps[] = {
    // Version 1.
    "CREATE TABLE sites ("
    "  id INTEGER PRIMARY KEY,"
    "  domain TEXT NOT NULL,"
    "  settings_file TEXT NOT NULL,"
    "  UNIQUE (domain, settings_file));"
    // One row per check; two checks of one site in the same second are one.
    "CREATE TABLE readings ("
    "  site INTEGER NOT NULL REFERENCES sites (id),"
    "  taken_utc INTEGER NOT NULL,"
    "  month INTEGER,"
    "  megabytes REAL NOT NULL,"
    "  limit_mb REAL NOT NULL,"
    "  PRIMARY KEY (site, taken_utc)) WITHOUT ROWID;"
    "CREATE TABLE months ("
    "  site INTEGER NOT NULL REFERENCES sites (id),"
    "  label TEXT NOT NULL,"
    "  month INTEGER,"
    "  place INTEGER NOT NULL,"
    "  megabytes REAL NOT NULL,"
    "  seen_utc INTEGER NOT NULL);"
    // A named month is one row whatever its label; an unnamed one is its label.
    "CREATE UNIQUE INDEX months_by_month ON months (site, month) WHERE month IS NOT NULL;"
    "CREATE UNIQUE INDEX months_by_label ON months (site, label) WHERE month IS NULL;",
    // Version 2: thinning. Each reading keeps the calendar day it was taken
    // on where it was taken: a cron job may run in another time zone than
    // the desktop. Readings of version 1 get the day of the local time
    // of the process that brings the file up to date. Each site notes up to
    // which time its readings are thinned.
    "ALTER TABLE readings ADD COLUMN local_day INTEGER;"
    "UPDATE readings SET local_day ="
    "  CAST(strftime('%Y%m%d', taken_utc, 'unixepoch', 'localtime') AS INTEGER);"
    "ALTER TABLE sites ADD COLUMN thinned_until_utc INTEGER NOT NULL DEFAULT 0;",
};
static_assert(std::size(kSchemaSteps) == HistoryStore::kSchemaVersion);

// A check's reading; one of the same second is replaced. A reading put back
// from another file never replaces one.
const char *const kStoreReading =
    "INSERT OR REPLACE INTO readings (site, taken_utc, month, megabytes, limit_mb, local_day)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6)";
const char *const kRestoreReading =
    "INSERT OR IGNORE INTO readings (site, taken_utc, month, megabytes, limit_mb, local_day)"
    " VALUES (?1, ?2, ?3, ?4, ?5, ?6)";

// Rolls back unless committed: a failed step leaves the file as it was.
class WriteTransaction {
public:
    explicit WriteTransaction(SqliteConnection &db)
        : m_db(db)
        // IMMEDIATE takes the write lock at once, waiting for the busy
        // timeout; a read lock turned into a write lock later could fail
        // without waiting when the other writer got there first.
        , m_begun(db.exec("BEGIN IMMEDIATE"))
    {
    }
    ~WriteTransaction()
    {
        if (m_begun == SQLITE_OK && !m_committed)
            m_db.exec("ROLLBACK");
    }
    int begun() const { return m_begun; }
    int commit()
    {
        const int result = m_db.exec("COMMIT");
        m_committed = result == SQLITE_OK;
        return result;
    }

private:
    SqliteConnection &m_db;
    int m_begun;
    bool m_committed = false;
};

int UserVersion(SqliteConnection &db, int &version)
{
    SqliteConnection::Use query = db.statement("PRAGMA user_version");
    const int result = query->step();
    if (result != SQLITE_ROW)
        return result;
    version = int(query->integer(0));
    return SQLITE_OK;
}

// 20260616 for 16 June 2026.
int LocalDay(QDate date)
{
    return (date.year() * 100 + date.month()) * 100 + date.day();
}

// The file is made before SQLite opens it, with the owner's rights only:
// SQLite gives its journal files the rights of the database file.
bool MakePrivateFile(const QString &path)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0 || errno == EEXIST;
#else
    return true;
#endif
}

} // namespace

int HistoryStore::open(const QString &path)
{
    if (!MakePrivatePath(QFileInfo(path).absolutePath()) || !MakePrivateFile(path))
        return SQLITE_READONLY;
    int result = m_db.open(path);
    if (result != SQLITE_OK)
        return result;
    sqlite3_busy_timeout(m_db.handle(), kBusyTimeoutMs);
    // Committed transactions survive a crash of the program; only a power
    // failure may cost the last ones, a fair price for a history.
    result = m_db.exec("PRAGMA journal_mode = WAL; PRAGMA synchronous = NORMAL");
    if (result == SQLITE_OK)
        result = migrate();
    if (result != SQLITE_OK)
        m_db.close();
    return result;
}

int HistoryStore::openForReading(const QString &path)
{
    int result = m_db.open(path, true);
    if (result != SQLITE_OK)
        return result;
    sqlite3_busy_timeout(m_db.handle(), kBusyTimeoutMs);
    int version = 0;
    result = UserVersion(m_db, version);
    if (result == SQLITE_OK && version > kSchemaVersion)
        result = kNewerSchema;
    if (result == SQLITE_OK && version < kSchemaVersion)
        result = SQLITE_EMPTY; // nothing of ours in it yet
    if (result != SQLITE_OK)
        m_db.close();
    return result;
}

int HistoryStore::migrate()
{
    int version = 0;
    int result = UserVersion(m_db, version);
    if (result != SQLITE_OK || version == kSchemaVersion)
        return result;
    WriteTransaction transaction(m_db);
    if (transaction.begun() != SQLITE_OK)
        return transaction.begun();
    // Another process may have brought it up to date meanwhile.
    result = UserVersion(m_db, version);
    if (result != SQLITE_OK)
        return result;
    if (version > kSchemaVersion)
        return kNewerSchema;
    for (int step = version; step < kSchemaVersion; ++step) {
        result = m_db.exec(kSchemaSteps[step]);
        if (result != SQLITE_OK)
            return result;
    }
    // A number of our own; PRAGMA takes no parameters.
    result = m_db.exec(
        QByteArray("PRAGMA user_version = " + QByteArray::number(kSchemaVersion)).constData());
    return result == SQLITE_OK ? transaction.commit() : result;
}

int HistoryStore::siteId(const HistorySite &site, bool create, std::optional<qint64> &id)
{
    if (create) {
        SqliteConnection::Use insert =
            m_db.statement("INSERT INTO sites (domain, settings_file) VALUES (?1, ?2)"
                           " ON CONFLICT DO NOTHING");
        insert->bind(1, site.domain);
        insert->bind(2, site.settingsFile);
        if (const int result = insert->step(); result != SQLITE_DONE)
            return result;
    }
    SqliteConnection::Use query =
        m_db.statement("SELECT id FROM sites WHERE domain = ?1 AND settings_file = ?2");
    query->bind(1, site.domain);
    query->bind(2, site.settingsFile);
    const int result = query->step();
    if (result == SQLITE_ROW)
        id = query->integer(0);
    return result == SQLITE_ROW || result == SQLITE_DONE ? SQLITE_OK : result;
}

int HistoryStore::record(const HistorySite &site, const QDateTime &taken,
                         const QList<PlacedRow> &rows, double limit)
{
    const qint64 takenUtc = taken.toSecsSinceEpoch();
    WriteTransaction transaction(m_db);
    if (transaction.begun() != SQLITE_OK)
        return transaction.begun();
    std::optional<qint64> id;
    int result = siteId(site, true, id);
    if (result != SQLITE_OK)
        return result;
    StoredReading reading{takenUtc, std::nullopt, 0, limit};
    if (!rows.isEmpty()) {
        reading.month = rows.first().month;
        reading.megabytes = rows.first().megabytes;
    }
    result = insertReading(*id, reading, LocalDay(taken.date()), kStoreReading);
    if (result == SQLITE_OK)
        result = writeRows(*id, takenUtc, rows);
    if (result == SQLITE_OK)
        result = thin(*id, taken);
    return result == SQLITE_OK ? transaction.commit() : result;
}

// Each day before the limit keeps its last reading. Only the days that
// were not thinned before are looked at, so this costs next to nothing but
// once a day.
int HistoryStore::thin(qint64 site, const QDateTime &taken)
{
    const QDateTime limit(taken.date().addDays(-kDaysOfEveryReading), QTime(0, 0));
    SqliteConnection::Use thinned =
        m_db.statement("SELECT thinned_until_utc FROM sites WHERE id = ?1");
    thinned->bind(1, site);
    int result = thinned->step();
    if (result != SQLITE_ROW)
        return result;
    const qint64 from = thinned->integer(0);
    const qint64 until = limit.toSecsSinceEpoch();
    if (until <= from)
        return SQLITE_OK;
    SqliteConnection::Use remove =
        m_db.statement("DELETE FROM readings"
                       " WHERE site = ?1 AND taken_utc >= ?2 AND taken_utc < ?3"
                       " AND taken_utc NOT IN (SELECT MAX(taken_utc) FROM readings"
                       "  WHERE site = ?1 AND taken_utc >= ?2 AND taken_utc < ?3"
                       "  GROUP BY local_day)");
    remove->bind(1, site);
    remove->bind(2, from);
    remove->bind(3, until);
    if (result = remove->step(); result != SQLITE_DONE)
        return result;
    SqliteConnection::Use note =
        m_db.statement("UPDATE sites SET thinned_until_utc = ?2 WHERE id = ?1");
    note->bind(1, site);
    note->bind(2, until);
    result = note->step();
    return result == SQLITE_DONE ? SQLITE_OK : result;
}

int HistoryStore::insertReading(qint64 site, const StoredReading &reading, int localDay,
                                const char *sql)
{
    SqliteConnection::Use insert = m_db.statement(sql);
    insert->bind(1, site);
    insert->bind(2, reading.takenUtc);
    insert->bind(3, reading.month);
    insert->bind(4, reading.megabytes);
    insert->bind(5, reading.limit);
    insert->bind(6, qint64(localDay));
    const int result = insert->step();
    return result == SQLITE_DONE ? SQLITE_OK : result;
}

// Oldest row first, so that of two rows of one month the newer one stays.
// A check that finishes after a newer one never overwrites its figures.
int HistoryStore::writeRows(qint64 site, qint64 takenUtc, const QList<PlacedRow> &rows)
{
    SqliteConnection::Use named =
        m_db.statement("INSERT INTO months (site, label, month, place, megabytes, seen_utc)"
                       " VALUES (?1, ?2, ?3, ?4, ?5, ?6)"
                       " ON CONFLICT (site, month) WHERE month IS NOT NULL DO UPDATE SET"
                       " label = excluded.label, place = excluded.place,"
                       " megabytes = excluded.megabytes, seen_utc = excluded.seen_utc"
                       " WHERE excluded.seen_utc >= months.seen_utc");
    SqliteConnection::Use unnamed =
        m_db.statement("INSERT INTO months (site, label, month, place, megabytes, seen_utc)"
                       " VALUES (?1, ?2, NULL, ?4, ?5, ?6)"
                       " ON CONFLICT (site, label) WHERE month IS NULL DO UPDATE SET"
                       " place = excluded.place, megabytes = excluded.megabytes,"
                       " seen_utc = excluded.seen_utc"
                       " WHERE excluded.seen_utc >= months.seen_utc");
    for (auto row = rows.crbegin(); row != rows.crend(); ++row) {
        SqliteStatement &upsert = row->month ? *named : *unnamed;
        upsert.reset();
        upsert.bind(1, site);
        upsert.bind(2, row->label);
        if (row->month)
            upsert.bind(3, qint64(*row->month));
        upsert.bind(4, qint64(row->place));
        upsert.bind(5, row->megabytes);
        upsert.bind(6, takenUtc);
        if (const int result = upsert.step(); result != SQLITE_DONE)
            return result;
    }
    return SQLITE_OK;
}

int HistoryStore::load(const HistorySite &site, const ReadingsOf &readings, SiteHistory &history)
{
    history = {};
    // One snapshot for both tables, though a writer commits meanwhile.
    if (const int result = m_db.exec("BEGIN"); result != SQLITE_OK)
        return result;
    std::optional<qint64> id;
    int result = siteId(site, false, id);
    if (result == SQLITE_OK && id)
        result = loadMonths(*id, history.months);
    if (result == SQLITE_OK && id)
        result = loadReadings(*id, readings, history.readings);
    m_db.exec("COMMIT");
    return result;
}

int HistoryStore::readings(const HistorySite &site, const ReadingsOf &which,
                           QList<StoredReading> &readings)
{
    readings.clear();
    std::optional<qint64> id;
    const int result = siteId(site, false, id);
    return result == SQLITE_OK && id ? loadReadings(*id, which, readings) : result;
}

int HistoryStore::loadMonths(qint64 site, QList<StoredMonth> &months)
{
    SqliteConnection::Use query =
        m_db.statement("SELECT label, month, place, megabytes, seen_utc FROM months"
                       " WHERE site = ?1 ORDER BY place, month IS NULL, label");
    query->bind(1, site);
    int result;
    while ((result = query->step()) == SQLITE_ROW) {
        months.append({query->text(0), query->optionalInteger(1), int(query->integer(2)),
                       query->real(3), query->integer(4)});
    }
    if (result != SQLITE_DONE)
        return result;
    // The newest check's page is the one the months are on or not.
    SqliteConnection::Use newest =
        m_db.statement("SELECT MAX(taken_utc) FROM readings WHERE site = ?1");
    newest->bind(1, site);
    if (result = newest->step(); result != SQLITE_ROW)
        return result;
    for (StoredMonth &month : months)
        month.onPage = month.seenUtc == newest->integer(0);
    return SQLITE_OK;
}

// The time bound lets the key find a month's readings without a look at
// the years before it.
int HistoryStore::loadReadings(qint64 site, const ReadingsOf &which, QList<StoredReading> &readings)
{
    SqliteConnection::Use query =
        m_db.statement("SELECT taken_utc, month, megabytes, limit_mb FROM readings"
                       " WHERE site = ?1 AND taken_utc >= ?2 AND (?3 IS NULL OR month = ?3)"
                       " ORDER BY taken_utc");
    query->bind(1, site);
    query->bind(2, which.sinceUtc);
    query->bind(3, which.month);
    int result;
    while ((result = query->step()) == SQLITE_ROW)
        readings.append(
            {query->integer(0), query->optionalInteger(1), query->real(2), query->real(3)});
    return result == SQLITE_DONE ? SQLITE_OK : result;
}

int HistoryStore::sites(QList<HistorySite> &sites)
{
    SqliteConnection::Use query =
        m_db.statement("SELECT domain, settings_file FROM sites ORDER BY id");
    int result;
    while ((result = query->step()) == SQLITE_ROW)
        sites.append({query->text(0), query->text(1)});
    return result == SQLITE_DONE ? SQLITE_OK : result;
}

int HistoryStore::restore(const HistorySite &site, const SiteHistory &history)
{
    WriteTransaction transaction(m_db);
    if (transaction.begun() != SQLITE_OK)
        return transaction.begun();
    std::optional<qint64> id;
    int result = siteId(site, true, id);
    for (qsizetype i = 0; result == SQLITE_OK && i < history.readings.size(); ++i) {
        const StoredReading &reading = history.readings[i];
        const QDate day = QDateTime::fromSecsSinceEpoch(reading.takenUtc).date();
        result = insertReading(*id, reading, LocalDay(day), kRestoreReading);
    }
    SqliteConnection::Use month = m_db.statement("INSERT OR IGNORE INTO months"
                                                 " (site, label, month, place, megabytes, seen_utc)"
                                                 " VALUES (?1, ?2, ?3, ?4, ?5, ?6)");
    for (qsizetype i = 0; result == SQLITE_OK && i < history.months.size(); ++i) {
        const StoredMonth &stored = history.months[i];
        month->reset();
        month->bind(1, *id);
        month->bind(2, stored.label);
        month->bind(3, stored.month);
        month->bind(4, qint64(stored.place));
        month->bind(5, stored.megabytes);
        month->bind(6, stored.seenUtc);
        if (const int stepped = month->step(); stepped != SQLITE_DONE)
            result = stepped;
    }
    return result == SQLITE_OK ? transaction.commit() : result;
}
