#pragma once

#include "history/historytypes.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

class QIODevice;
class TrafficHistory;

// What the history holds of a site, as --history prints it and the history
// window exports it. Nothing here fetches or writes anything.

enum class HistoryFormat { Text, Json, Csv };

// The months (oldest first) and readings as text for a person: a heading
// with the site, then one line per month ("2026-05  810  mai 2026", a "*"
// after months the page no longer shows), then one line per reading of the
// month of now ("2026-06-12 14:00  150  1200": local time, MB, limit in MB).
// Labels pass through TerminalSafeText. UTF-8, lines end in LF.
QByteArray HistoryText(const HistorySite &site, const SiteHistory &history, const QDateTime &now);

// One JSON object and a line feed: version, site {domain, settingsFile},
// months [{month ("2026-05" or null), label, value, lastSeen, onPage}],
// readings [{time, month, value, limit}]; times in UTC (ISO 8601, "Z").
QByteArray HistoryJson(const HistorySite &site, const SiteHistory &history);

// CSV (RFC 4180: commas, CR LF, quotes where needed, UTF-8) with the
// heading kind,month,label,time_utc,mb,limit_mb,on_page: first a "month"
// line per month (time_utc: when a check last saw it; on_page 1 or 0), then
// a "reading" line per reading (label and on_page empty). A label that a
// spreadsheet would take for a formula (starting with =, +, -, @, a tab or
// a carriage return) starts with an apostrophe.
QByteArray HistoryCsv(const SiteHistory &history);

// --history: the history of the site that the settings file at iniPath
// names (its domain field), in format, on out. Returns the exit code: 0,
// or 3 (UNKNOWN, with the reason on out) when the file names no site or
// the history cannot be read. The file is only read, the secret store never
// asked.
int PrintHistory(const QString &iniPath, HistoryFormat format, TrafficHistory &history,
                 const QDateTime &now, QIODevice &out);
