#pragma once

#include "history/historystore.h"
#include "history/historytypes.h"
#include "history/recentpace.h"
#include "traffic/monthoutlook.h"
#include "traffic/statisticsresult.h"

#include <QDateTime>
#include <QString>
#include <optional>

// Where the history lives: history.sqlite in the program family's folder
// below the user's data folder ($XDG_DATA_HOME/Zezovi-Vozaz/).
QString HistoryFilePath();

// The history of checks as the window and the headless check use it: best
// effort. Nothing here ever changes what a check found; a file that cannot
// be opened or written (locked, read-only, missing folder, full disk, a
// newer version's) costs one line of text and is tried again next time.
//
// A file that turns out broken (not a database, or damaged) is kept beside
// the new one under another name (history.sqlite.broken-<UTC time>); what
// can still be read of it moves into the new file.
//
// The file is opened on first use, never at start-up.
class TrafficHistory {
public:
    explicit TrafficHistory(QString path);

    struct Recorded {
        // The recent pace after this check; only when its reading was stored.
        std::optional<RecentPace> recentPace;
        // One line (German) for the status line or standard error; empty
        // when there is nothing to say.
        QString message;
    };

    // Stores a successful check of site made at now (local time).
    Recorded Record(const HistorySite &site, const StatisticsResult &result, const QDateTime &now);

    struct Loaded {
        SiteHistory history;
        QString message; // why it could not be read; empty when it was
    };

    // The months of site and the readings of the month of now (or all of
    // them). Creates nothing: without a file the history is empty.
    Loaded Load(const HistorySite &site, const QDateTime &now, bool allReadings = false);

    const QString &path() const { return m_path; }

private:
    int openForWriting(const QDateTime &now, QString &notice);
    int startAfresh(const QDateTime &now, QString &notice);
    QString failureLine(int result) const;

    QString m_path;
    HistoryStore m_store;
};

// Records a successful check and gives outlook the recent pace it yields.
// Returns the line to report, if any.
QString RecordCheck(TrafficHistory &history, const HistorySite &site,
                    const StatisticsResult &result, const QDateTime &now, MonthOutlook &outlook);
