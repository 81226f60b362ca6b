#pragma once

#include "traffic/monthoutlook.h"
#include "traffic/statisticsresult.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// The outcome of a check as a file for the textfile collector of
// Prometheus' node_exporter. Every series carries the label site (the
// domain field), so that one host can watch several sites, one file each.
// Traffic figures are in bytes: the page's MB times 10^6.
//
// A successful check writes check_success 1, the time as
// last_success_timestamp_seconds, the traffic of each month row (label
// month; of rows with the same label only the newest), the current month,
// the limit, and the projection, the projection at the recent pace and the
// daily budget when the outlook has them. A failed check writes check_success 0 and keeps the last success
// time of the site from the previous file; it writes no traffic figures,
// so that Prometheus sees them vanish instead of taking old figures for
// current ones.
//
// result is the evaluated page, or a result that is not ok for a check
// that failed at any stage.
QByteArray PrometheusText(const QString &site, const StatisticsResult &result,
                          const MonthOutlook &outlook, std::optional<qint64> lastSuccessSeconds);

// The last success time of site in the text of an earlier file; none when
// it names none.
std::optional<qint64> LastSuccessIn(const QByteArray &text, const QString &site);

// Writes PrometheusText to path: to a new file in the same folder, synced,
// then renamed over the old one, so that the collector never reads half a
// file. The file is readable by everybody (the collector runs as a user of
// its own; the file holds no secret). Returns the reason in German when
// that failed, else an empty text.
QString WritePrometheusFile(const QString &path, const QString &site,
                            const StatisticsResult &result, const MonthOutlook &outlook,
                            const QDateTime &now);
