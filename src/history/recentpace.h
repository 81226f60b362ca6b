#pragma once

#include "history/historytypes.h"

#include <QDateTime>
#include <QList>
#include <optional>

// The month's end at the pace of the last days: traffic per day over the
// last kPaceDays days of readings (or as many as the month has), carried
// from the newest reading to the month's end. The figure kPaceDays before
// the newest reading is interpolated between the readings around that
// time, so a gap in the readings neither shortens nor stretches the days.
struct RecentPace {
    // Readings over a shorter time give a pace of a few hours, not of days.
    static constexpr int kMinDays = 2;
    static constexpr int kPaceDays = 7;

    double perDay = 0;     // MB per day
    double projection = 0; // MB at the end of the month
    int days = 0;          // the days the pace is taken over, kMinDays to kPaceDays
};

// readings: oldest first. Only those whose figure is of the calendar month
// of now (local time) count, so a pace never runs over a month change. A figure lower than the one
// before it means the hoster corrected the month; the readings before the
// correction are then left out, as they count traffic that was not there.
// None while the readings counted span less than kMinDays days.
std::optional<RecentPace> RecentPaceOf(const QList<StoredReading> &readings, const QDateTime &now);
