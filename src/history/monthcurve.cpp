#include "history/monthcurve.h"

#include "history/recentpace.h"
#include "traffic/monthoutlook.h"

namespace {

constexpr double kMsecsPerDay = 24.0 * 60 * 60 * 1000;

// By the clock on the wall, so that a reading at noon stands at noon
// whether or not summer time began this month.
double DayOfMonth(const QDateTime &local)
{
    return local.date().day() - 1 + local.time().msecsSinceStartOfDay() / kMsecsPerDay;
}

} // namespace

MonthCurve CurveOf(const QList<StoredReading> &readings, const QDateTime &now)
{
    MonthCurve curve;
    curve.month = YearMonth::of(now.date());
    curve.daysInMonth = now.date().daysInMonth();
    const StoredReading *newest = nullptr;
    for (const StoredReading &reading : readings) {
        if (reading.month != curve.month.key())
            continue;
        curve.readings.append(
            {DayOfMonth(QDateTime::fromSecsSinceEpoch(reading.takenUtc)), reading.megabytes});
        newest = &reading;
    }
    if (!newest)
        return curve;
    curve.limit = newest->limit;
    const QDateTime taken = QDateTime::fromSecsSinceEpoch(newest->takenUtc);
    curve.projection = StraightProjection(newest->megabytes, taken);
    if (const std::optional<RecentPace> pace = RecentPaceOf(readings, taken))
        curve.recentProjection = pace->projection;
    return curve;
}
