/*
 * Builds the text that the node_exporter textfile collector reads for one check, and writes it to
 * disk. PrometheusText adds each metric through Metrics, which appends a HELP line, a TYPE gauge
 * line and the samples under the common prefix. Each sample's labels come from SiteLabels and are
 * closed by Sample or by MonthSamples. WritePrometheusFile settles the last success time first:
 * now for a successful check, otherwise whatever LastSuccessIn finds in the file already at path.
 * PrometheusText then writes that time again, and ReplaceFile puts the result in place.
 */
#include "check/prometheusfile.h"

#include "check/checkreport.h"
#include "common/safefile.h"
#include "traffic/numbers.h"

#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace {

// Every metric name starts with this prefix, and LastSuccessIn builds its search line from it too,
// so changing it means success times in earlier files are no longer found.
const QString kPrefix = QStringLiteral("zevur_ezaz_");
const QString kLastSuccess = QStringLiteral("last_success_timestamp_seconds");
// The page's MB are decimal: 1.5 MB becomes 1500000 bytes.
constexpr double kBytesPerMegabyte = 1e6;
// Far above any file this program writes (a few lines per month row); an
// earlier file is read no further.
constexpr qint64 kMaxPreviousFileBytes = 1024 * 1024;
// kPrivateFileMode widened by read permission for group and others.
constexpr QFileDevice::Permissions kReadableByAll =
    kPrivateFileMode | QFileDevice::ReadGroup | QFileDevice::ReadOther;

// A label value in the exposition format: backslash, double quote and line
// feed escaped, everything else as it is.
QString LabelValue(QString value)
{
    // Backslashes go first: escaping them after the quote would double the backslash just added
    // for it, turning a"b into a\\"b instead of a\"b.
    value.replace(u'\\', QStringLiteral("\\\\"));
    value.replace(u'"', QStringLiteral("\\\""));
    value.replace(u'\n', QStringLiteral("\\n"));
    return value;
}

// The brace is left open so that more labels can be appended before Sample or MonthSamples closes
// it: "example.org" gives {site="example.org".
QString SiteLabels(const QString &site)
{
    return QStringLiteral("{site=\"%1\"").arg(LabelValue(site));
}

QString Sample(const QString &labels, const QString &value)
{
    return labels + QStringLiteral("} ") + value;
}

// The value passes through ToSingle and SignificantValue, is scaled to bytes and rounded to whole
// bytes. The 'f', 0 format never prints an exponent: 810 MB gives 810000000.
QString Bytes(double megabytes)
{
    return QString::number(std::round(SignificantValue(ToSingle(megabytes)) * kBytesPerMegabyte),
                           'f', 0);
}

// One metric: HELP, TYPE and its samples ("labels} value").
class Metrics {
public:
    // HELP and TYPE are written even when samples is empty, as with a result that has no month
    // rows.
    void add(const QString &name, const QString &help, const QStringList &samples)
    {
        const QString metric = kPrefix + name;
        m_text += QStringLiteral("# HELP %1 %2\n# TYPE %1 gauge\n").arg(metric, help);
        for (const QString &sample : samples)
            m_text += metric + sample + u'\n';
    }
    QByteArray text() const { return m_text.toUtf8(); }

private:
    // Grows in the order of the add calls; text() converts it to UTF-8 only at the end.
    QString m_text;
};

QStringList MonthSamples(const QString &labels, const StatisticsResult &result)
{
    // The newest row of a label wins: a page of more than a year may name
    // "jan" twice, and the later one is the January that matters now.
    QStringList samples;
    QStringList seen;
    // Walking from the last row keeps the last row of each label, and the samples come out last
    // row first. Rows jan 100 … jan 300 give only month="jan" at 300 MB.
    for (auto month = result.months.crbegin(); month != result.months.crend(); ++month) {
        if (seen.contains(month->label))
            continue;
        seen.append(month->label);
        // The month label is appended inside the brace that labels left open:
        // {site="x",month="jan"} 300000000.
        samples.append(QStringLiteral("%1,month=\"%2\"} %3")
                           .arg(labels, LabelValue(month->label), Bytes(month->value)));
    }
    return samples;
}

} // namespace

QByteArray PrometheusText(const QString &site, const StatisticsResult &result,
                          const MonthOutlook &outlook, std::optional<qint64> lastSuccessSeconds)
{
    const QString labels = SiteLabels(site);
    const QString inBytes = QStringLiteral(" in Bytes (MB der Seite mal 10^6)");
    Metrics metrics;
    // Written in every case, so a failed check still leaves a file for the collector.
    metrics.add(QStringLiteral("check_success"),
                QStringLiteral("1, wenn die letzte Prüfung die Statistikseite auswerten konnte, "
                               "sonst 0"),
                {Sample(labels, QString::number(result.ok ? 1 : 0))});
    // Without a known success time the series is left out rather than written as 0.
    if (lastSuccessSeconds) {
        metrics.add(kLastSuccess,
                    QStringLiteral("Zeit der letzten erfolgreichen Prüfung in Sekunden seit 1970 "
                                   "(UTC)"),
                    {Sample(labels, QString::number(*lastSuccessSeconds))});
    }
    if (!result.ok)
        return metrics.text();
    metrics.add(QStringLiteral("month_traffic_bytes"),
                QStringLiteral("Traffic je Monatszeile der Statistikseite") + inBytes,
                MonthSamples(labels, result));
    metrics.add(QStringLiteral("current_month_traffic_bytes"),
                QStringLiteral("Traffic des laufenden Monats (neueste Zeile)") + inBytes,
                {Sample(labels, Bytes(result.currentTraffic))});
    metrics.add(QStringLiteral("limit_bytes"), QStringLiteral("Monatliches Limit") + inBytes,
                {Sample(labels, Bytes(result.limit))});
    // An outlook figure that is missing gets no HELP or TYPE line either.
    if (outlook.projection) {
        metrics.add(QStringLiteral("projection_bytes"),
                    QStringLiteral("Hochrechnung des laufenden Monats zum Monatsende") + inBytes,
                    {Sample(labels, Bytes(*outlook.projection))});
    }
    if (outlook.recentProjection) {
        metrics.add(QStringLiteral("projection_recent_bytes"),
                    QStringLiteral("Hochrechnung zum Monatsende nach dem Tempo der letzten Tage "
                                   "laut Verlauf")
                        + inBytes,
                    {Sample(labels, Bytes(*outlook.recentProjection))});
    }
    if (outlook.dailyBudget) {
        metrics.add(QStringLiteral("daily_budget_bytes"),
                    QStringLiteral("Tagesbudget: was vom Limit je verbleibendem Tag übrig ist")
                        + inBytes,
                    {Sample(labels, Bytes(*outlook.dailyBudget))});
    }
    return metrics.text();
}

std::optional<qint64> LastSuccessIn(const QByteArray &text, const QString &site)
{
    // The site's escaped label ends at an unescaped quote, so no other
    // site's line starts the same way.
    const QByteArray start = (kPrefix + kLastSuccess + SiteLabels(site) + QStringLiteral("} "))
                                 .toUtf8();
    // Each line is tested in turn, and the first matching line with a usable value wins. Values
    // such as "1.7e9", "-5" or a digit run followed by a CR are passed over.
    for (const QByteArray &line : text.split('\n')) {
        if (!line.startsWith(start))
            continue;
        const QByteArray value = line.mid(start.size());
        // digitsOnly refuses what toLongLong would still accept, such as a sign. ok refuses digit
        // runs too long for qint64.
        const bool digitsOnly =
            !value.isEmpty() && std::all_of(value.cbegin(), value.cend(), [](char c) {
                return c >= '0' && c <= '9';
            });
        bool ok = false;
        const qint64 seconds = value.toLongLong(&ok);
        if (digitsOnly && ok)
            return seconds;
    }
    return std::nullopt;
}

QString WritePrometheusFile(const QString &path, const QString &site,
                            const StatisticsResult &result, const MonthOutlook &outlook,
                            const QDateTime &now)
{
    std::optional<qint64> lastSuccess;
    if (result.ok) {
        lastSuccess = now.toSecsSinceEpoch();
    } else {
        // Only a regular file: a FIFO or a device would block or never end.
        QFile previous(path);
        // At most kMaxPreviousFileBytes are searched. A missing or unopenable file leaves
        // lastSuccess empty, so the time series is omitted.
        if (QFileInfo(path).isFile() && previous.open(QIODevice::ReadOnly))
            lastSuccess = LastSuccessIn(previous.read(kMaxPreviousFileBytes), site);
    }
    QString error;
    // An empty return means success; otherwise ReplaceFile's error text appears in the
    // parentheses.
    if (!ReplaceFile(path, PrometheusText(site, result, outlook, lastSuccess), kReadableByAll,
                     &error))
        return QStringLiteral("Die Prometheus-Datei kann nicht geschrieben werden (%1)").arg(error);
    return {};
}
