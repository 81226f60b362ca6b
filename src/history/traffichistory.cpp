/*
 * Stores each successful check in the SQLite history and reads it back, turning every failure into
 * a German line of text instead of an error. Record opens the shared store lazily on first use.
 * When the file is corrupt or not a database, at open or on the first write, the file is moved
 * aside under a timestamped name together with its write-ahead log. A new file is then created,
 * what still reads of the old one is copied in, and the write is tried once more. Load reads
 * through the open store when there is one; otherwise it uses a temporary read-only store, and
 * only when the file exists.
 */
#include "history/traffichistory.h"

#include "settings/appsettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <sqlite3.h>

namespace {

constexpr qint64 kSecondsPerDay = 24 * 60 * 60;
const QString kHistoryFileName = QStringLiteral("history.sqlite");

// Only these two codes count as broken, so a busy, full or read-only file is never moved aside; it
// just fails this time and is opened again on the next call.
bool IsBroken(int result)
{
    return result == SQLITE_CORRUPT || result == SQLITE_NOTADB;
}

// Why a call failed, in a few words.
QString ReasonText(int result)
{
    switch (result) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return QStringLiteral("die Datei ist gesperrt");
    case SQLITE_FULL:
        return QStringLiteral("der Datenträger ist voll");
    case SQLITE_READONLY:
    case SQLITE_PERM:
    case SQLITE_AUTH:
        return QStringLiteral("die Datei kann nicht geschrieben werden");
    case SQLITE_CANTOPEN:
        return QStringLiteral("die Datei kann nicht geöffnet werden");
    case SQLITE_CORRUPT:
    case SQLITE_NOTADB:
        return QStringLiteral("die Datei ist beschädigt");
    // kNewerSchema is the store's own code, mapped here alongside SQLite's.
    case HistoryStore::kNewerSchema:
        return QStringLiteral("die Datei stammt von einer neueren Version des Programms");
    default:
        break;
    }
    // Any other code falls back to SQLite's own description of it.
    return QString::fromUtf8(sqlite3_errstr(result));
}

// The readings whose figure is of the month of now: taken from its first
// day on, and from a day before it for a clock that ran a little early.
HistoryStore::ReadingsOf ReadingsOfMonth(const QDateTime &now)
{
    // Example: for any moment in a month, start is 00:00 on its first day in local time, and the
    // lower bound lies 24 hours before that.
    const YearMonth month = YearMonth::of(now.date());
    const QDateTime start(month.firstDay(), QTime(0, 0));
    return {month.key(), start.toSecsSinceEpoch() - kSecondsPerDay};
}

// history.sqlite.broken-20261213T120000Z beside it, with a number added
// when that name is taken.
QString BrokenFileName(const QString &path, const QDateTime &now)
{
    // The time is taken in UTC, so the name does not depend on the local zone.
    const QString stem = path + QStringLiteral(".broken-")
        + now.toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    QString name = stem;
    // With no clash the stem itself is used; the first clash tries "-2", then "-3" and so on.
    for (int number = 2; QFileInfo::exists(name); ++number)
        name = stem + u'-' + QString::number(number);
    return name;
}

// The write-ahead log holds committed data of the file, so it goes along;
// the shared-memory index is rebuilt from it.
bool MoveAside(const QString &path, const QString &broken)
{
    // If the main file cannot be renamed, nothing else is moved and the caller reports the file as
    // damaged.
    if (!QFile::rename(path, broken))
        return false;
    const QString log = path + QStringLiteral("-wal");
    if (QFileInfo::exists(log))
        QFile::rename(log, broken + QStringLiteral("-wal"));
    // Removed so the new file created at path does not meet the old index.
    QFile::remove(path + QStringLiteral("-shm"));
    return true;
}

// Takes what can still be read of the file at broken into store: every
// table up to the first damaged page.
void Salvage(const QString &broken, HistoryStore &store)
{
    {
        // The inner block ends old's life before its index file is removed below.
        HistoryStore old;
        QList<HistorySite> sites;
        // A broken file that cannot even be opened leaves sites empty, so nothing is restored.
        if (old.openForReading(broken) == SQLITE_OK)
            old.sites(sites);
        for (const HistorySite &site : sites) {
            SiteHistory saved;
            // An empty ReadingsOf asks for every reading, as Load does with allReadings.
            old.load(site, {}, saved);
            store.restore(site, saved);
        }
    }
    // Reading made an index of the log; the log itself stays with the file.
    QFile::remove(broken + QStringLiteral("-shm"));
}

} // namespace

QString HistoryFilePath()
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
        .filePath(kSettingsApplicationName + u'/' + kHistoryFileName);
}

TrafficHistory::TrafficHistory(QString path)
    : m_path(std::move(path))
{
}

TrafficHistory::Recorded TrafficHistory::Record(const HistorySite &site,
                                                const StatisticsResult &result,
                                                const QDateTime &now)
{
    QString notice;
    // notice stays empty unless a broken file was replaced, and it reaches the result even when
    // the write succeeds.
    int stored = m_store.isOpen() ? SQLITE_OK : openForWriting(now, notice);
    // The rows are placed once, before the store is touched, so the retry after starting afresh
    // writes the same rows.
    const QList<PlacedRow> rows = PlaceRows(result.months, now.date());
    if (stored == SQLITE_OK) {
        stored = m_store.record(site, now, rows, result.limit);
        if (IsBroken(stored)) {
            stored = startAfresh(now, notice);
            if (stored == SQLITE_OK)
                stored = m_store.record(site, now, rows, result.limit);
        }
    }
    if (stored != SQLITE_OK)
        return {std::nullopt, failureLine(stored)};
    QList<StoredReading> readings;
    // A failed read after a stored write gives no pace but keeps the notice, not a failure line,
    // since the check was saved.
    if (m_store.readings(site, ReadingsOfMonth(now), readings) != SQLITE_OK)
        return {std::nullopt, notice};
    return {RecentPaceOf(readings, now), notice};
}

int TrafficHistory::openForWriting(const QDateTime &now, QString &notice)
{
    // Any failure other than a broken file is returned unchanged, and the store stays closed until
    // the next call.
    const int result = m_store.open(m_path);
    return IsBroken(result) ? startAfresh(now, notice) : result;
}

int TrafficHistory::startAfresh(const QDateTime &now, QString &notice)
{
    // The connection is closed first so it no longer holds the file being renamed.
    m_store.close();
    const QString broken = BrokenFileName(m_path, now);
    // SQLITE_CORRUPT makes the failure line say the file is damaged.
    if (!MoveAside(m_path, broken))
        return SQLITE_CORRUPT;
    // If the new file cannot be opened, the broken one stays aside and this result is returned.
    const int result = m_store.open(m_path);
    if (result != SQLITE_OK)
        return result;
    Salvage(broken, m_store);
    notice = QStringLiteral("Der Verlauf war beschädigt und wurde neu angelegt; "
                            "die alte Datei liegt daneben: %1")
                 .arg(QFileInfo(broken).fileName());
    return SQLITE_OK;
}

QString TrafficHistory::failureLine(int result) const
{
    return QStringLiteral("Verlauf nicht gespeichert: %1 (%2)").arg(ReasonText(result), m_path);
}

TrafficHistory::Loaded TrafficHistory::Load(const HistorySite &site, const QDateTime &now,
                                            bool allReadings)
{
    const HistoryStore::ReadingsOf which =
        allReadings ? HistoryStore::ReadingsOf{} : ReadingsOfMonth(now);
    Loaded loaded;
    int result = SQLITE_OK;
    if (m_store.isOpen()) {
        result = m_store.load(site, which, loaded.history);
    } else if (QFileInfo::exists(m_path)) {
        HistoryStore reader;
        result = reader.openForReading(m_path);
        if (result == SQLITE_OK)
            result = reader.load(site, which, loaded.history);
        else if (result == SQLITE_EMPTY)
            result = SQLITE_OK;
    }
    if (result != SQLITE_OK) {
        loaded.message = QStringLiteral("Verlauf kann nicht gelesen werden: %1 (%2)")
                             .arg(ReasonText(result), m_path);
    }
    return loaded;
}

QString RecordCheck(TrafficHistory &history, const HistorySite &site,
                    const StatisticsResult &result, const QDateTime &now, MonthOutlook &outlook)
{
    const TrafficHistory::Recorded recorded = history.Record(site, result, now);
    // The pace belongs to the month the page shows as the current one.
    if (recorded.recentPace && outlook.currentMonth) {
        outlook.recentProjection = recorded.recentPace->projection;
        outlook.recentDays = recorded.recentPace->days;
    }
    return recorded.message;
}
