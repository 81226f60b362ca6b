#include "check/checkreport.h"

#include "traffic/numbers.h"
#include "traffic/statisticspage.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <cmath>

namespace {

const QString kServiceName = QStringLiteral("TRAFFIC");

// The value as seven significant digits give it, so that JSON and the
// performance data do not show the binary noise of single precision
// (0.1 and not 0.10000000149011612).
double SignificantValue(float value)
{
    return QString::number(double(value), 'g', 7).toDouble();
}

QString HumanPart(const StatisticsResult &result)
{
    QString text = QStringLiteral("%1 MB von %2 MB")
                       .arg(NumberText(result.currentTraffic), NumberText(result.limit));
    if (const std::optional<double> percent = PercentOfLimit(result))
        text += QStringLiteral(" (%1 %)").arg(QString::number(*percent, 'f', 0));
    return text;
}

// traffic=VALUE MB;WARN;CRIT;MIN, the thresholds being those of the status.
QString PerformanceData(const StatisticsResult &result)
{
    return QStringLiteral("traffic=%1MB;%2;%3;0")
        .arg(PerformanceNumber(result.currentTraffic),
             PerformanceNumber(LimitWarningThreshold(result.limit)),
             PerformanceNumber(result.limit));
}

QByteArray JsonLine(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace

TrafficStatus StatusOf(const StatisticsResult &result)
{
    if (!result.ok)
        return TrafficStatus::Unknown;
    if (!ExceedsLimitWarningThreshold(result))
        return TrafficStatus::Ok;
    return result.currentTraffic > result.limit ? TrafficStatus::Critical : TrafficStatus::Warning;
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

std::optional<double> PercentOfLimit(const StatisticsResult &result)
{
    if (!(result.limit > 0))
        return std::nullopt;
    return std::floor(double(result.currentTraffic) / double(result.limit) * 100.0);
}

QString PerformanceNumber(float value)
{
    return QString::number(SignificantValue(value), 'f', QLocale::FloatingPointShortest);
}

QByteArray TextReport(const StatisticsResult &result)
{
    QString text = kServiceName + u' ' + StatusName(StatusOf(result)) + QStringLiteral(" - ")
        + HumanPart(result) + QStringLiteral(" | ") + PerformanceData(result) + u'\n';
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
        if (code < 0x20 || (code >= 0x7f && code <= 0x9f))
            c = QChar::ReplacementCharacter;
        else if (code == u'|')
            c = QChar(0x00a6);
    }
    return text;
}

QByteArray JsonReport(const StatisticsResult &result)
{
    QJsonArray months;
    for (const MonthRow &month : result.months) {
        months.append(QJsonObject{{QStringLiteral("label"), month.label},
                                  {QStringLiteral("value"), SignificantValue(month.value)}});
    }
    const std::optional<double> percent = PercentOfLimit(result);
    return JsonLine(QJsonObject{
        {QStringLiteral("status"), StatusName(StatusOf(result))},
        {QStringLiteral("months"), months},
        {QStringLiteral("limit"), SignificantValue(result.limit)},
        {QStringLiteral("current"), SignificantValue(result.currentTraffic)},
        {QStringLiteral("percent"), percent ? QJsonValue(*percent) : QJsonValue(QJsonValue::Null)},
    });
}

QByteArray UnknownReport(const QString &reason, bool json)
{
    const QString status = StatusName(TrafficStatus::Unknown);
    if (json) {
        return JsonLine(QJsonObject{{QStringLiteral("status"), status},
                                    {QStringLiteral("reason"), reason}});
    }
    return (kServiceName + u' ' + status + QStringLiteral(" - ") + reason + u'\n').toUtf8();
}
