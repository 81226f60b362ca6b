/*
 * Builds the check's outputs from a statistics result and its month outlook: the status, a text
 * report, a one-line JSON report and failure reports. The text report is a status line made of a
 * readable part and performance data in the monitoring-plugin form, followed by the month rows.
 * CheckedFigure picks the figure the warning and critical ranges are judged on: current traffic,
 * the straight-line projection or the recent-pace projection. That one choice drives StatusOf, the
 * fallback note in the readable part, and which performance items carry the ranges. Numbers pass
 * through float and a seven-significant-digit rounding before they are written.
 */
#include "check/checkreport.h"

#include "check/checkoptions.h"
#include "history/recentpace.h"
#include "traffic/numbers.h"
#include "traffic/outlooktexts.h"
#include "traffic/statisticspage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <cmath>

namespace {

const QString kServiceName = QStringLiteral("TRAFFIC");
const QString kVersionKey = QStringLiteral("version");

using Figure = CheckLevels::Figure;

// The figure the ranges were applied to: the one asked for, or what the
// check falls back on when there is none (the straight-line projection for
// the recent pace, the current figure for either).
Figure CheckedFigure(const MonthOutlook &outlook, const CheckLevels &levels)
{
    // Each level falls back to the next: asked for the recent pace but without one, the projection
    // is used if present, otherwise current traffic. Asked for Current, the answer is always
    // Current.
    if (levels.appliedTo == Figure::RecentProjection && outlook.recentProjection)
        return Figure::RecentProjection;
    if (levels.appliedTo != Figure::Current && outlook.projection)
        return Figure::Projection;
    return Figure::Current;
}

double CheckedValue(const StatisticsResult &result, const MonthOutlook &outlook,
                    const CheckLevels &levels)
{
    switch (CheckedFigure(outlook, levels)) {
    case Figure::RecentProjection:
        // CheckedFigure names a projection only when that projection is set, so the dereference
        // has a value.
        return *outlook.recentProjection;
    case Figure::Projection:
        return *outlook.projection;
    case Figure::Current:
        break;
    }
    return result.currentTraffic;
}

std::optional<double> FlooredPercent(double megabytes, float limit)
{
    const std::optional<double> percent = ExactPercentOfLimit(megabytes, limit);
    if (!percent)
        return std::nullopt;
    // Flooring keeps the shown percent from reaching the next whole number early: 999.9 MB of 1000
    // gives 99.99, shown as 99, not 100.
    return std::floor(*percent);
}

// " (91 %)", or nothing without a limit.
QString PercentText(double megabytes, float limit)
{
    const std::optional<double> percent = FlooredPercent(megabytes, limit);
    return percent ? QStringLiteral(" (%1 %)").arg(QString::number(*percent, 'f', 0)) : QString();
}

// Estimates in whole MB, as exact as they can claim to be.
QString EstimateText(double megabytes)
{
    // For example, 1234.6 MB becomes "1235 MB".
    return NumberText(ToSingle(std::round(megabytes))) + QStringLiteral(" MB");
}

// Why there is no straight-line projection.
QString NoProjectionReason(const MonthOutlook &outlook)
{
    // The reason is chosen from currentMonth alone: with the month shown, it is too early in the
    // month; without it, the page lacks the running month.
    return outlook.currentMonth
        ? QStringLiteral("vor dem %1. Tag des Monats").arg(MonthOutlook::kMinDaysForProjection + 1)
        : QStringLiteral("die Seite zeigt den laufenden Monat nicht");
}

// Why the ranges were not applied to the projection asked for.
QString FallbackText(const MonthOutlook &outlook, const CheckLevels &levels)
{
    const Figure checked = CheckedFigure(outlook, levels);
    // Empty when the figure asked for was used, so a check on Current never adds a note.
    if (checked == levels.appliedTo)
        return {};
    QString text;
    // The recent-pace reason is prefixed only when that pace was asked for, and the fallback
    // clause follows it.
    if (levels.appliedTo == Figure::RecentProjection) {
        text = QStringLiteral("kein Tempo der letzten Tage (der Verlauf hat keine Ablesungen "
                              "über %1 Tage dieses Monats), ")
                   .arg(RecentPace::kMinDays);
    }
    if (checked == Figure::Projection)
        return text + QStringLiteral("Bereiche auf die Hochrechnung angewandt");
    return text
        + QStringLiteral("keine Hochrechnung (%1), Bereiche auf den jetzigen Stand angewandt")
              .arg(NoProjectionReason(outlook));
}

QString HumanPart(const StatisticsResult &result, const MonthOutlook &outlook,
                  const CheckLevels &levels)
{
    // Parts in order: current against the limit, the straight-line projection, the recent pace,
    // the daily budget, then any fallback note. Each part is added only when its value exists.
    QString text = QStringLiteral("%1 MB von %2 MB")
                       .arg(NumberText(result.currentTraffic), NumberText(result.limit))
        + PercentText(result.currentTraffic, result.limit);
    if (outlook.projection) {
        text += QStringLiteral(", Hochrechnung ") + EstimateText(*outlook.projection)
            + PercentText(*outlook.projection, result.limit);
    }
    if (outlook.recentProjection) {
        text += QStringLiteral(", ") + RecentPaceText(outlook.recentDays) + u' '
            + EstimateText(*outlook.recentProjection)
            + PercentText(*outlook.recentProjection, result.limit);
    }
    if (outlook.dailyBudget)
        text += QStringLiteral(", Tagesbudget ") + EstimateText(*outlook.dailyBudget);
    if (const QString fallback = FallbackText(outlook, levels); !fallback.isEmpty())
        text += QStringLiteral(", ") + fallback;
    return text;
}

QString WarnCrit(const ThresholdRange &warning, const ThresholdRange &critical)
{
    return warning.text() + u';' + critical.text();
}

// A figure in MB and, when the limit gives one, in percent of it. The ranges stand beside it (as warn;crit) when they
// were applied to it.
QString PerformanceItems(const QString &megabyteLabel, const QString &percentLabel,
                         double megabytes, const StatisticsResult &result,
                         const CheckLevels &levels, bool checked)
{
    // A figure the ranges were not applied to gets empty warn and crit fields, e.g.
    // "projection=1200MB;;;0".
    const QString megabyteRanges = checked
        ? WarnCrit(levels.warning.inMegabytesOf(result.limit),
                   levels.critical.inMegabytesOf(result.limit))
        : QStringLiteral(";");
    // The final 0 is the minimum field. The MB ranges are the percent ranges converted through the
    // limit.
    QString items = QStringLiteral("%1=%2MB;%3;0")
                        .arg(megabyteLabel, PerformanceNumber(ToSingle(megabytes)), megabyteRanges);
    // The exact percent is used here, unlike the floored one in the readable part and in the JSON.
    // No limit means no percent item at all.
    const std::optional<double> percent = ExactPercentOfLimit(megabytes, result.limit);
    if (percent) {
        items += QStringLiteral(" '%1'=%2%")
                     .arg(percentLabel, PerformanceNumber(ToSingle(*percent)));
        if (checked)
            items += u';' + WarnCrit(levels.warning, levels.critical);
    }
    return items;
}

// traffic=VALUE MB;WARN;CRIT;MIN 'used'=PERCENT%;WARN;CRIT, then the same
// for each projection there is.
QString PerformanceData(const StatisticsResult &result, const MonthOutlook &outlook,
                        const CheckLevels &levels)
{
    // Only the item for the checked figure carries ranges. The projection items appear only when
    // those projections exist.
    const Figure checked = CheckedFigure(outlook, levels);
    QString data = PerformanceItems(QStringLiteral("traffic"), QStringLiteral("used"),
                                    result.currentTraffic, result, levels,
                                    checked == Figure::Current);
    if (outlook.projection) {
        data += u' ' + PerformanceItems(QStringLiteral("projection"), QStringLiteral("projected"),
                                        *outlook.projection, result, levels,
                                        checked == Figure::Projection);
    }
    if (outlook.recentProjection) {
        data += u' ' + PerformanceItems(QStringLiteral("projection_recent"),
                                        QStringLiteral("projected_recent"),
                                        *outlook.recentProjection, result, levels,
                                        checked == Figure::RecentProjection);
    }
    return data;
}

QJsonValue JsonNumber(const std::optional<double> &value)
{
    // A missing estimate becomes JSON null instead of a number.
    return value ? QJsonValue(SignificantValue(ToSingle(*value))) : QJsonValue(QJsonValue::Null);
}

QByteArray JsonLine(const QJsonObject &object)
{
    // Compact output plus a line feed gives exactly one line per report.
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

TrafficStatus StatusOf(const StatisticsResult &result, const MonthOutlook &outlook,
                       const CheckLevels &levels)
{
    // Without a usable result the status is UNKNOWN, whatever the ranges are.
    if (!result.ok)
        return TrafficStatus::Unknown;
    const double checked = CheckedValue(result, outlook, levels);
    // Critical is tested first, so a value that both ranges alert on is CRITICAL.
    if (levels.critical.inMegabytesOf(result.limit).alerts(checked))
        return TrafficStatus::Critical;
    if (levels.warning.inMegabytesOf(result.limit).alerts(checked))
        return TrafficStatus::Warning;
    return TrafficStatus::Ok;
}

QString StatusName(TrafficStatus status)
{
    switch (status) {
    case TrafficStatus::Ok:
        return QStringLiteral("OK");
    case TrafficStatus::Warning:
        return QStringLiteral("WARNING");
    case TrafficStatus::Critical:
        return QStringLiteral("CRITICAL");
    case TrafficStatus::Unknown:
        break;
    }
    return QStringLiteral("UNKNOWN");
}

std::optional<TrafficStatus> StatusNamed(const QString &name)
{
    // UNKNOWN is accepted as a name too, and matching ignores case.
    for (const TrafficStatus status : {TrafficStatus::Ok, TrafficStatus::Warning,
                                       TrafficStatus::Critical, TrafficStatus::Unknown}) {
        if (name.compare(StatusName(status), Qt::CaseInsensitive) == 0)
            return status;
    }
    return std::nullopt;
}

std::optional<double> PercentOfLimit(const StatisticsResult &result)
{
    return FlooredPercent(result.currentTraffic, result.limit);
}

std::optional<double> ExactPercentOfLimit(double megabytes, float limit)
{
    // The negated test also catches NaN, as well as 0 and negative limits.
    if (!(limit > 0))
        return std::nullopt;
    return megabytes / double(limit) * kWholeLimitPercent;
}

double SignificantValue(float value)
{
    // Float 0.1 read as a double is about 0.100000001490116; printing it with 7 significant digits
    // and reading it back gives 0.1.
    return QString::number(double(value), 'g', 7).toDouble();
}

QString PerformanceNumber(float value)
{
    // Fixed notation with the shortest digits that read back the same, so no exponent appears in
    // performance data.
    return QString::number(SignificantValue(value), 'f', QLocale::FloatingPointShortest);
}

QByteArray TextReport(const StatisticsResult &result, const MonthOutlook &outlook,
                      const CheckLevels &levels)
{
    // The status line ends with a line feed, while each month row ends with a carriage return and
    // line feed.
    QString text = kServiceName + u' ' + StatusName(StatusOf(result, outlook, levels))
        + QStringLiteral(" - ") + HumanPart(result, outlook, levels) + QStringLiteral(" | ")
        + PerformanceData(result, outlook, levels) + u'\n';
    for (const MonthRow &month : result.months) {
        text += TerminalSafeText(month.label) + u' ' + TerminalSafeText(month.trafficCell) + u' '
            + TerminalSafeText(month.thirdCell) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

QString TerminalSafeText(QString text)
{
    for (QChar &c : text) {
        const char16_t code = c.unicode();
        // The C0 controls, DEL and the C1 controls become U+FFFD, so page text cannot send control
        // sequences to a terminal.
        if (code < 0x20 || (code >= 0x7f && code <= 0x9f))
            c = QChar::ReplacementCharacter;
        else if (code == u'|')
            c = QChar(0x00a6);
    }
    return text;
}

QByteArray JsonReport(const StatisticsResult &result, const MonthOutlook &outlook,
                      const CheckLevels &levels)
{
    QJsonArray months;
    for (const MonthRow &month : result.months) {
        months.append(QJsonObject{{QStringLiteral("label"), month.label},
                                  {QStringLiteral("value"), SignificantValue(month.value)}});
    }
    // The floored percent, as in the readable part, unlike the exact one in the performance data.
    const std::optional<double> percent = PercentOfLimit(result);
    return JsonLine(QJsonObject{
        {kVersionKey, CheckVersionText()},
        {QStringLiteral("status"), StatusName(StatusOf(result, outlook, levels))},
        {QStringLiteral("months"), months},
        {QStringLiteral("limit"), SignificantValue(result.limit)},
        {QStringLiteral("current"), SignificantValue(result.currentTraffic)},
        {QStringLiteral("percent"), percent ? QJsonValue(*percent) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("projection"), JsonNumber(outlook.projection)},
        {QStringLiteral("projectionRecent"), JsonNumber(outlook.recentProjection)},
        {QStringLiteral("dailyBudget"), JsonNumber(outlook.dailyBudget)},
    });
}

QByteArray UnknownReport(const QString &reason, bool json)
{
    return FailureReport(TrafficStatus::Unknown, reason, json);
}

QByteArray FailureReport(TrafficStatus failureStatus, const QString &reason, bool json)
{
    // failureStatus only changes the status word; the reason is written exactly as given.
    const QString status = StatusName(failureStatus);
    if (json) {
        return JsonLine(QJsonObject{{kVersionKey, CheckVersionText()},
                                    {QStringLiteral("status"), status},
                                    {QStringLiteral("reason"), reason}});
    }
    return (kServiceName + u' ' + status + QStringLiteral(" - ") + reason + u'\n').toUtf8();
}
