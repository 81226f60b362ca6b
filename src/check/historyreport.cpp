/*
 * Prints the stored traffic history of one site as plain text, compact JSON or CSV. PrintHistory
 * finds the site from the settings file's domain field together with the file's path, loads that
 * site's history and writes it in the chosen format. A missing settings file, an empty domain or a
 * history that cannot be loaded ends in an UNKNOWN report instead. Page text in the plain listing
 * goes through TerminalSafeText, and CSV cells that hold labels go through CsvText.
 */
#include "check/historyreport.h"

#include "check/checkoptions.h"
#include "check/checkreport.h"
#include "history/traffichistory.h"
#include "settings/clock.h"
#include "settings/fields.h"
#include "settings/fieldstore.h"
#include "settings/inistore.h"
#include "traffic/numbers.h"

#include <QFileInfo>
#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>

namespace {

// Shown in the plain listing for a stored month whose year and month are not known; the CSV writes
// an empty cell and the JSON writes null instead.
const QString kNoMonth = QStringLiteral("-");

QString UtcText(qint64 seconds)
{
    // Stored seconds become ISO 8601 text in UTC, marked with a trailing "Z", for the JSON and CSV
    // outputs.
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC).toString(Qt::ISODate);
}

QString MonthText(const std::optional<int> &month)
{
    return month ? YearMonth::fromKey(*month).isoText() : kNoMonth;
}

QJsonValue JsonMonth(const std::optional<int> &month)
{
    return month ? QJsonValue(YearMonth::fromKey(*month).isoText()) : QJsonValue(QJsonValue::Null);
}

// A cell starting with =, +, -, @, tab or CR gets a leading apostrophe so that a spreadsheet does
// not run it as a formula; it is then quoted if needed. For example, =1,"a" becomes '=1,"a", which
// contains a comma and so is written as "'=1,""a""".
QString CsvText(QString text)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && formulaStarts.contains(text.front()))
        text.prepend(u'\'');
    if (text.contains(u',') || text.contains(u'"') || text.contains(u'\n') || text.contains(u'\r'))
        text = u'"' + text.replace(u'"', QStringLiteral("\"\"")) + u'"';
    return text;
}

QString CsvLine(const QStringList &cells)
{
    // Cells are joined with commas, and each line ends in CR LF as RFC 4180 has it.
    return cells.join(u',') + QStringLiteral("\r\n");
}

} // namespace

QByteArray HistoryText(const HistorySite &site, const SiteHistory &history, const QDateTime &now)
{
    QString text = QStringLiteral("Verlauf von %1 (Einstellungen: %2)\n\n")
                       .arg(TerminalSafeText(site.domain), TerminalSafeText(site.settingsFile));
    if (history.months.isEmpty())
        text += QStringLiteral("Noch keine Prüfung gespeichert.\n");
    else
        text += QStringLiteral("Monate (MB; * nicht mehr auf der Seite):\n");
    for (const StoredMonth &month : history.months) {
        // A field width of -7 left-aligns the month text, and a width of 10 right-aligns the
        // numbers, so the columns line up.
        text += QStringLiteral("%1 %2  %3%4\n")
                    .arg(MonthText(month.month), -7)
                    .arg(NumberText(ToSingle(month.megabytes)), 10)
                    .arg(TerminalSafeText(month.label),
                         month.onPage ? QString() : QStringLiteral(" *"));
    }
    // The month is named in German whatever the system locale is, so it matches the German text
    // around it.
    const QString monthName =
        QLocale(QLocale::German).toString(now.date(), QStringLiteral("MMMM yyyy"));
    text += QStringLiteral("\nAblesungen im %1 (Ortszeit, MB, Limit in MB):\n").arg(monthName);
    if (history.readings.isEmpty())
        text += QStringLiteral("keine\n");
    for (const StoredReading &reading : history.readings) {
        text += QStringLiteral("%1 %2 %3\n")
                    .arg(QDateTime::fromSecsSinceEpoch(reading.takenUtc)
                             .toString(QStringLiteral("yyyy-MM-dd HH:mm")))
                    .arg(NumberText(ToSingle(reading.megabytes)), 10)
                    .arg(NumberText(ToSingle(reading.limit)), 10);
    }
    return text.toUtf8();
}

QByteArray HistoryJson(const HistorySite &site, const SiteHistory &history)
{
    QJsonArray months;
    for (const StoredMonth &month : history.months) {
        months.append(
            QJsonObject{{QStringLiteral("month"), JsonMonth(month.month)},
                        {QStringLiteral("label"), month.label},
                        {QStringLiteral("value"), SignificantValue(ToSingle(month.megabytes))},
                        {QStringLiteral("lastSeen"), UtcText(month.seenUtc)},
                        {QStringLiteral("onPage"), month.onPage}});
    }
    QJsonArray readings;
    for (const StoredReading &reading : history.readings) {
        readings.append(
            QJsonObject{{QStringLiteral("time"), UtcText(reading.takenUtc)},
                        {QStringLiteral("month"), JsonMonth(reading.month)},
                        {QStringLiteral("value"), SignificantValue(ToSingle(reading.megabytes))},
                        {QStringLiteral("limit"), SignificantValue(ToSingle(reading.limit))}});
    }
    const QJsonObject object{
        {QStringLiteral("version"), CheckVersionText()},
        {QStringLiteral("site"),
         QJsonObject{{QStringLiteral("domain"), site.domain},
                     {QStringLiteral("settingsFile"), site.settingsFile}}},
        {QStringLiteral("months"), months},
        {QStringLiteral("readings"), readings},
    };
    // Compact JSON and a line feed: the whole history is a single line.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

QByteArray HistoryCsv(const SiteHistory &history)
{
    QString csv = CsvLine({QStringLiteral("kind"), QStringLiteral("month"), QStringLiteral("label"),
                           QStringLiteral("time_utc"), QStringLiteral("mb"),
                           QStringLiteral("limit_mb"), QStringLiteral("on_page")});
    for (const StoredMonth &month : history.months) {
        csv += CsvLine({QStringLiteral("month"), month.month ? MonthText(month.month) : QString(),
                        CsvText(month.label), UtcText(month.seenUtc),
                        PerformanceNumber(ToSingle(month.megabytes)), QString(),
                        month.onPage ? QStringLiteral("1") : QStringLiteral("0")});
    }
    for (const StoredReading &reading : history.readings) {
        csv += CsvLine({QStringLiteral("reading"),
                        reading.month ? MonthText(reading.month) : QString(), QString(),
                        UtcText(reading.takenUtc), PerformanceNumber(ToSingle(reading.megabytes)),
                        PerformanceNumber(ToSingle(reading.limit)), QString()});
    }
    return csv.toUtf8();
}

int PrintHistory(const QString &iniPath, HistoryFormat format, TrafficHistory &history,
                 const QDateTime &now, QIODevice &out)
{
    const bool json = format == HistoryFormat::Json;
    // Nothing is created: a path that is missing, or is not a regular file, gives UNKNOWN before
    // any store is opened.
    if (!QFileInfo(iniPath).isFile()) {
        out.write(UnknownReport(QStringLiteral("Keine Einstellungsdatei: %1").arg(iniPath), json));
        return int(TrafficStatus::Unknown);
    }
    IniStore ini;
    // Only the domain field is read, so the password and the keyring are never needed here.
    NoSecretStore noSecrets;
    SystemClock clock;
    const QString domain = FieldStore(ini, noSecrets, clock, iniPath).LoadField(DomainField).text;
    if (domain.isEmpty()) {
        out.write(UnknownReport(QStringLiteral("Einstellungen unvollständig (es fehlt: %1)")
                                    .arg(kFieldCaptions[DomainField]),
                                json));
        return int(TrafficStatus::Unknown);
    }
    const HistorySite site = HistorySite::of(domain, iniPath);
    // The site key combines the domain with the absolute settings path, so two settings files for
    // the same domain keep separate histories.
    const TrafficHistory::Loaded loaded = history.Load(site, now);
    if (!loaded.message.isEmpty()) {
        out.write(UnknownReport(loaded.message, json));
        return int(TrafficStatus::Unknown);
    }
    switch (format) {
    case HistoryFormat::Json:
        out.write(HistoryJson(site, loaded.history));
        break;
    case HistoryFormat::Csv:
        out.write(HistoryCsv(loaded.history));
        break;
    case HistoryFormat::Text:
        out.write(HistoryText(site, loaded.history, now));
        break;
    }
    // 0 is the exit code of OK, the same as TrafficStatus::Ok.
    return 0;
}
