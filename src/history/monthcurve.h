#pragma once

#include "history/historytypes.h"

#include <QDateTime>
#include <QList>
#include <optional>

// The current month as the history window draws it: the readings as a
// cumulative curve over the days of the month, the limit, and the two
// projections to the month's end, both from the newest reading.
struct MonthCurve {
    struct Point {
        double day = 0; // days since the month began, by the local clock (0 to daysInMonth)
        double megabytes = 0;
    };

    YearMonth month;
    int daysInMonth = 0;
    QList<Point> readings; // oldest first
    double limit = 0;      // of the newest reading
    // At the month's end: on the straight line from the 1st through the
    // newest reading (from its kMinDaysForProjection-th day on, as the
    // outlook has it), and at the pace of the last days of readings.
    std::optional<double> projection;
    std::optional<double> recentProjection;
};

// readings: those of the month of now (local time), oldest first.
MonthCurve CurveOf(const QList<StoredReading> &readings, const QDateTime &now);
