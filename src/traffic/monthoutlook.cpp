/*
 * Turns one statistics result into the current month's outlook and tray level. ReadMonthLabel
 * normalises a label with PlainLabel, tries a named form first, then "month/year" and
 * "year-month", and hands the pair to Month, which rejects month numbers outside 1 to 12.
 * OutlookOf reads only the table's newest label and goes on only when it names today's month; it
 * then fills the days left, the daily budget and, through StraightProjection, the projection and
 * pace. LevelOf then ranks the result, using the outlook's projection.
 */
#include "traffic/monthoutlook.h"

#include "traffic/statisticspage.h"

#include <QRegularExpression>
#include <algorithm>

namespace {

constexpr double kMsecsPerDay = 24.0 * 60 * 60 * 1000;
constexpr int kCenturyOfShortYears = 2000;

// Exact, case-sensitive lookup, so the caller passes the lower-cased label. It gives 0 for any
// unknown name, which Month then rejects.
int MonthNamed(QStringView name)
{
    // German (with the Austrian forms) and English names and the usual
    // abbreviations; names shared by both languages stand once.
    static const std::pair<QStringView, int> names[] = {
        {u"januar", 1},    {u"jänner", 1},   {u"january", 1},   {u"jan", 1},    {u"jän", 1},
        {u"februar", 2},   {u"feber", 2},    {u"february", 2},  {u"feb", 2},
        {u"märz", 3},      {u"maerz", 3},    {u"march", 3},     {u"mär", 3},    {u"mrz", 3},
        {u"mar", 3},       {u"april", 4},    {u"apr", 4},       {u"mai", 5},    {u"may", 5},
        {u"juni", 6},      {u"june", 6},     {u"jun", 6},       {u"juli", 7},   {u"july", 7},
        {u"jul", 7},       {u"august", 8},   {u"aug", 8},       {u"september", 9},
        {u"sept", 9},      {u"sep", 9},      {u"oktober", 10},  {u"october", 10},
        {u"okt", 10},      {u"oct", 10},     {u"november", 11}, {u"nov", 11},
        {u"dezember", 12}, {u"december", 12}, {u"dez", 12},     {u"dec", 12},
    };
    for (const auto &[monthName, month] : names) {
        if (name == monthName)
            return month;
    }
    return 0;
}

// The label lower-cased with the blanks a page writes as entities made
// plain, and the umlaut of "März" and "Jänner" as written in HTML.
QString PlainLabel(QStringView label)
{
    // Lower-casing comes first, so an "&Auml;" also ends up as "ä".
    QString text = label.toString().toLower();
    text.replace(QStringLiteral("&nbsp;"), QStringLiteral(" "));
    text.replace(QChar(0x00a0), u' ');
    text.replace(QStringLiteral("&auml;"), QStringLiteral("ä"));
    // simplified() trims and folds runs of blanks into one, so "Dez  2026 " matches the
    // single-blank patterns below.
    return text.simplified();
}

std::optional<LabelMonth> Month(int month, std::optional<int> year)
{
    if (month < 1 || month > 12)
        return std::nullopt;
    return LabelMonth{month, year};
}

} // namespace

std::optional<LabelMonth> ReadMonthLabel(QStringView label)
{
    // Letters, an optional period, then optionally ", " or " " and a four-digit year or an
    // apostrophe and two digits: "dez. '26" gives month 12, year 2026.
    static const QRegularExpression named(
        QStringLiteral("^(\\p{L}+)\\.?(?:,? (?:(\\d{4})|'(\\d{2})))?$"));
    // Both "12/2026" and "12 . 2026" match; "13/2026" matches too but Month turns it away.
    static const QRegularExpression monthFirst(QStringLiteral("^(\\d{1,2}) ?[/.] ?(\\d{4})$"));
    static const QRegularExpression yearFirst(QStringLiteral("^(\\d{4}) ?- ?(\\d{1,2})$"));

    const QString text = PlainLabel(label);
    if (const QRegularExpressionMatch match = named.match(text); match.hasMatch()) {
        std::optional<int> year;
        // A two-digit year is read in the 2000s: "'26" becomes 2026.
        if (match.hasCaptured(2))
            year = match.captured(2).toInt();
        else if (match.hasCaptured(3))
            year = kCenturyOfShortYears + match.captured(3).toInt();
        return Month(MonthNamed(match.capturedView(1)), year);
    }
    if (const QRegularExpressionMatch match = monthFirst.match(text); match.hasMatch())
        return Month(match.captured(1).toInt(), match.captured(2).toInt());
    if (const QRegularExpressionMatch match = yearFirst.match(text); match.hasMatch())
        return Month(match.captured(2).toInt(), match.captured(1).toInt());
    return std::nullopt;
}

MonthOutlook OutlookOf(const StatisticsResult &result, const QDateTime &now)
{
    MonthOutlook outlook;
    // A figure below zero is no traffic that could be projected or budgeted.
    if (!result.ok || result.months.isEmpty() || result.currentTraffic < 0)
        return outlook;
    const QDate today = now.date();
    const std::optional<LabelMonth> named = ReadMonthLabel(result.months.last().label);
    // A label without a year is accepted on its month alone; one with a year must also match
    // today's year.
    if (!named || named->month != today.month() || (named->year && *named->year != today.year()))
        return outlook;

    outlook.currentMonth = true;
    // Today counts as a day left, so this is at least 1 and the budget division never divides by
    // zero: on the 31st of a 31-day month it is 1, on the 1st it is 31.
    outlook.daysLeft = today.daysInMonth() - today.day() + 1;
    const double used = result.currentTraffic;
    if (result.limit > 0)
        outlook.dailyBudget = std::max(0.0, double(result.limit) - used) / outlook.daysLeft;

    outlook.projection = StraightProjection(used, now);
    // The pace is only computed when a projection exists, so at least kMinDaysForProjection days
    // have elapsed and the divisor is well above zero: 300 MB after 10 days is 30 MB per day.
    if (outlook.projection) {
        const QDateTime monthStart(QDate(today.year(), today.month(), 1), QTime(0, 0));
        outlook.dailyPace = used / (double(monthStart.msecsTo(now)) / kMsecsPerDay);
    }
    return outlook;
}

std::optional<double> StraightProjection(double used, const QDateTime &at)
{
    // Local midnights, so that a month with a change to or from summer time
    // still counts its calendar days.
    const QDateTime monthStart(QDate(at.date().year(), at.date().month(), 1), QTime(0, 0));
    // The elapsed check also covers a time before the month start, whose distance would be
    // negative.
    const qint64 elapsed = monthStart.msecsTo(at);
    if (at < monthStart.addDays(MonthOutlook::kMinDaysForProjection) || elapsed <= 0)
        return std::nullopt;
    // Scales by the whole month's length over the part gone by: 100 MB after 10 days of a 30-day
    // month projects to 100 × 30 / 10 = 300 MB.
    return used * double(monthStart.msecsTo(monthStart.addMonths(1))) / double(elapsed);
}

TrafficLevel LevelOf(const StatisticsResult &result, const MonthOutlook &outlook)
{
    // A figure below zero is no traffic: no colour claims to know the month.
    if (!result.ok || result.currentTraffic < 0)
        return TrafficLevel::Unknown;
    // Checked before the warning threshold, so a month already above its limit is never shown only
    // as near it.
    if (result.currentTraffic > result.limit)
        return TrafficLevel::OverLimit;
    if (ExceedsLimitWarningThreshold(result) || outlook.projectionExceedsLimit(result.limit))
        return TrafficLevel::NearLimit;
    return TrafficLevel::WithinLimit;
}
