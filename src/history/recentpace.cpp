#include "history/recentpace.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr qint64 kSecondsPerDay = 24 * 60 * 60;

// The figure at time t, interpolated between the readings around it; the
// first reading when they all come later.
double FigureAt(const QList<StoredReading> &readings, qint64 t, qint64 &at)
{
    const auto after = std::find_if(readings.cbegin(), readings.cend(),
                                    [t](const StoredReading &r) { return r.takenUtc > t; });
    if (after == readings.cbegin()) {
        at = after->takenUtc;
        return after->megabytes;
    }
    const StoredReading &before = *(after - 1);
    at = t;
    const double share = double(t - before.takenUtc) / double(after->takenUtc - before.takenUtc);
    return before.megabytes + (after->megabytes - before.megabytes) * share;
}

} // namespace

std::optional<RecentPace> RecentPaceOf(const QList<StoredReading> &readings, const QDateTime &now)
{
    const YearMonth month = YearMonth::of(now.date());
    QList<StoredReading> counted;
    for (const StoredReading &reading : readings) {
        if (reading.month != month.key())
            continue;
        if (!counted.isEmpty() && reading.megabytes < counted.last().megabytes)
            counted.clear();
        counted.append(reading);
    }
    if (counted.isEmpty())
        return std::nullopt;
    const StoredReading &newest = counted.last();
    qint64 since = 0;
    const double before =
        FigureAt(counted, newest.takenUtc - RecentPace::kPaceDays * kSecondsPerDay, since);
    const double spanDays = double(newest.takenUtc - since) / kSecondsPerDay;
    if (spanDays < RecentPace::kMinDays)
        return std::nullopt;

    // The local midnight that ends the month, so a change to or from
    // summer time in it counts as the hour it is.
    const QDateTime monthEnd(month.firstDay().addMonths(1), QTime(0, 0));
    const double daysLeft =
        std::max<double>(0, monthEnd.toSecsSinceEpoch() - newest.takenUtc) / kSecondsPerDay;
    RecentPace pace;
    pace.perDay = (newest.megabytes - before) / spanDays;
    pace.projection = newest.megabytes + pace.perDay * daysLeft;
    pace.days = std::clamp(int(std::lround(spanDays)), RecentPace::kMinDays, RecentPace::kPaceDays);
    return pace;
}
