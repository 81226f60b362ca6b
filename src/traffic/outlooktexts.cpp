/*
 * Builds the German texts of the tray tip and month bars from a statistics result and its outlook.
 * TrayStatusOf joins the used line from UsedLine with the outlook lines from OutlookLines; both
 * format their numbers through NumberText, using Rounded for estimates. FailedCheckStatus keeps
 * the last good status and adds a note to it. ShortMonthLabel reads a label with ReadMonthLabel
 * and writes it in one uniform short form.
 */
#include "traffic/outlooktexts.h"

#include "common/messageboxes.h"
#include "traffic/numbers.h"

#include <QStringList>
#include <cmath>

namespace {

const QString kShortMonthNames[] = {
    QStringLiteral("Jan"), QStringLiteral("Feb"), QStringLiteral("Mär"), QStringLiteral("Apr"),
    QStringLiteral("Mai"), QStringLiteral("Jun"), QStringLiteral("Jul"), QStringLiteral("Aug"),
    QStringLiteral("Sep"), QStringLiteral("Okt"), QStringLiteral("Nov"), QStringLiteral("Dez"),
};
constexpr int kYearsPerCentury = 100;

// Whole MB for an estimate, tenths for the budget: more digits would
// pretend a precision the estimate does not have.
QString Rounded(double value, int decimals)
{
    // 12.345 with one decimal becomes 12.3, which NumberText writes as "12,3" under a German
    // locale.
    const double scale = std::pow(10.0, decimals);
    return NumberText(ToSingle(std::round(value * scale) / scale));
}

QString ProjectionLine(double projection)
{
    return QStringLiteral("Hochrechnung: %1 MB zum Monatsende").arg(Rounded(projection, 0));
}

QString UsedLine(const StatisticsResult &result)
{
    const QString used = NumberText(result.currentTraffic);
    if (result.limit <= 0)
        return QStringLiteral("%1: %2 MB, kein Limit").arg(kProgramTitle, used);
    // Rounded down, as the limit warning's 90 % is "above", not "about".
    const double percent = std::floor(double(result.currentTraffic) / result.limit * 100);
    return QStringLiteral("%1: %2 MB von %3 MB (%4 %)")
        .arg(kProgramTitle, used, NumberText(result.limit), NumberText(ToSingle(percent)));
}

QString OutlookLines(const StatisticsResult &result, const MonthOutlook &outlook)
{
    // A negative figure is reported before the month check, as OutlookOf gives no outlook for it
    // either.
    if (result.currentTraffic < 0)
        return QStringLiteral("Keine Hochrechnung: der Traffic des laufenden Monats ist negativ");
    if (!outlook.currentMonth)
        return QStringLiteral("Keine Hochrechnung: die Seite nennt den laufenden Monat nicht");
    QStringList lines;
    // Without a projection, the line names the first day on which one appears:
    // kMinDaysForProjection plus 1, the 4th.
    lines.append(outlook.projection
                     ? ProjectionLine(*outlook.projection)
                     : QStringLiteral("Hochrechnung ab dem %1. Tag des Monats")
                           .arg(MonthOutlook::kMinDaysForProjection + 1));
    if (outlook.recentProjection) {
        lines.append(QStringLiteral("%1: %2 MB")
                         .arg(RecentPaceText(outlook.recentDays),
                              Rounded(*outlook.recentProjection, 0)));
    }
    if (outlook.dailyBudget) {
        const QString days = outlook.daysLeft == 1 ? QStringLiteral("1 Tag")
                                                   : QStringLiteral("%1 Tage").arg(outlook.daysLeft);
        lines.append(QStringLiteral("Tagesbudget: %1 MB/Tag für %2")
                         .arg(Rounded(*outlook.dailyBudget, 1), days));
    }
    // Needs both the pace and the budget, so this line never shows without a projection and a
    // limit.
    if (outlook.paceAboveBudget())
        lines.append(QStringLiteral("Bisher %1 MB/Tag: über dem Budget")
                         .arg(Rounded(*outlook.dailyPace, 1)));
    return lines.join(u'\n');
}

} // namespace

QString RecentPaceText(int days)
{
    return QStringLiteral("nach dem Tempo der letzten %1 Tage").arg(days);
}

QString ShortMonthLabel(const QString &label)
{
    const std::optional<LabelMonth> month = ReadMonthLabel(label);
    // An unreadable label is shortened to kShortLabelLength characters; the final trim removes a
    // blank the cut may have left at the end.
    if (!month)
        return label.simplified().left(kShortLabelLength).trimmed();
    // Month only yields months 1 to 12, so the index stays within the twelve names.
    const QString name = kShortMonthNames[month->month - 1];
    if (!month->year)
        return name;
    // The year is reduced to two zero-padded digits: 2026 gives "Dez 26", 2005 gives "Jan 05".
    return QStringLiteral("%1 %2").arg(name).arg(*month->year % kYearsPerCentury, 2, 10,
                                                  QLatin1Char('0'));
}

QString MonthBarTip(const QString &label, float traffic, std::optional<double> projection)
{
    QString tip = QStringLiteral("%1: %2 MB").arg(label, NumberText(traffic));
    if (projection)
        tip += u'\n' + ProjectionLine(*projection);
    return tip;
}

TrayStatus TrayStatusOf(const StatisticsResult &result, const MonthOutlook &outlook)
{
    return {LevelOf(result, outlook), UsedLine(result) + u'\n' + OutlookLines(result, outlook)};
}

TrayStatus FailedCheckStatus(const std::optional<TrayStatus> &lastChecked)
{
    // With no earlier successful check there is nothing to keep, so the level is Unknown.
    if (!lastChecked)
        return {TrafficLevel::Unknown, kProgramTitle + QStringLiteral(": Prüfung fehlgeschlagen")};
    return {lastChecked->level,
            lastChecked->tip + QStringLiteral("\nDie letzte Prüfung ist fehlgeschlagen.")};
}
