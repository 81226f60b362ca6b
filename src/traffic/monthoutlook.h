#pragma once

#include "traffic/statisticsresult.h"

#include <QDateTime>
#include <QString>
#include <QStringView>
#include <optional>

// The calendar month a month label of the table names.
struct LabelMonth {
    int month = 0;           // 1 to 12
    std::optional<int> year; // when the label gives one
};

// Reads a month label as hosters write it: a German or English month name
// or its abbreviation ("Dezember", "dez.", "Dec", "Jänner", "Mrz"), with or
// without a year ("Dezember 2026", "dez '26"), or the numeric forms
// "12/2026", "12.2026" and "2026-12". Case and surrounding blanks do not
// matter. Anything else names no month: a projection from a label that is
// only guessed could put a wrong figure beside a correct page.
std::optional<LabelMonth> ReadMonthLabel(QStringView label);

// What the current month's figures say about the end of the month. The
// table's newest row counts as the current month only when its label names
// the calendar month of the local time given; otherwise (the hoster has
// not begun the new month yet, or writes labels we cannot read) there is
// no outlook at all. Nor is there for a current figure below zero, which
// the page cannot mean as traffic; it is treated as unreadable.
struct MonthOutlook {
    // Before this many whole days of the month have passed, a projection
    // would multiply the traffic of a few hours into a wild figure.
    static constexpr int kMinDaysForProjection = 3;

    bool currentMonth = false; // the newest row names the calendar month
    int daysLeft = 0;          // days of the month still to come, today included
    // The current month's traffic (MB) at the end of the month if it goes
    // on as it went so far; kMinDaysForProjection days into the month at the
    // earliest.
    std::optional<double> projection;
    // Traffic per day so far (MB), under the same condition.
    std::optional<double> dailyPace;
    // What is left of the limit per remaining day (MB), 0 once the limit is
    // used up; none without a limit above 0.
    std::optional<double> dailyBudget;
    // The traffic at the end of the month at the pace of the last
    // recentDays days of readings in the history, when it has enough of them.
    std::optional<double> recentProjection;
    int recentDays = 0;

    bool projectionExceedsLimit(float limit) const { return projection && *projection > limit; }
    bool paceAboveBudget() const { return dailyPace && dailyBudget && *dailyPace > *dailyBudget; }
};

MonthOutlook OutlookOf(const StatisticsResult &result, const QDateTime &now);

// used MB of the month of at (local time), carried on the straight line
// from the month's start to its end; none before
// MonthOutlook::kMinDaysForProjection days of it have passed.
std::optional<double> StraightProjection(double used, const QDateTime &at);

// How the current month stands, as the tray icon shows it.
enum class TrafficLevel {
    Unknown,     // no evaluated page yet, or a current figure below zero
    WithinLimit, // at most 90 % of the limit, projection within the limit
    NearLimit,   // above 90 % (the limit warning is due), or projected above the limit
    OverLimit,   // above the limit itself
};

TrafficLevel LevelOf(const StatisticsResult &result, const MonthOutlook &outlook);
