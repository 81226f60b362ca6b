#pragma once

#include "traffic/statisticspage.h"

#include <QString>
#include <limits>
#include <optional>

// A threshold range of the monitoring-plugin convention, [@][start:][end]:
// the check alerts when the value lies outside start..end (both ends
// inclusive), or inside it when the range starts with "@". A missing start
// is 0, "~" as start is minus infinity, a missing end is infinity; "90" is
// 0..90 and alerts above 90.
struct ThresholdRange {
    static constexpr double kInfinity = std::numeric_limits<double>::infinity();

    double start = 0;
    double end = kInfinity;
    bool inside = false;

    // 0..end, the range a plain number gives.
    static ThresholdRange UpTo(double end) { return {0, end, false}; }

    bool alerts(double value) const;

    // The same range with each finite end, a percentage of limit, turned
    // into MB by ShareOfLimit. With a limit of 0 every finite end is 0 MB.
    ThresholdRange inMegabytesOf(float limit) const;

    // The range as performance data writes it: "90", "10:", "~:90",
    // "@10:20", numbers as PerformanceNumber gives them.
    QString text() const;
};

struct ParsedThresholdRange {
    std::optional<ThresholdRange> range;
    // Why the text is refused, in German, without quoting it; empty when
    // the range is fine.
    QString error;
};

// Reads a range. Ends are decimal numbers ("90", "12.5", "-10"); no
// exponents, no "inf" or "nan", no blanks. Refused: an empty range (""
// ":", "@"), a start above the end ("20:10"), an end beyond single
// precision (40 digits), anything else ("abc").
ParsedThresholdRange ParseThresholdRange(const QString &text);

// The ranges the status is decided by, in percent of the limit. The
// defaults are the window's limit warning: WARNING above 90 %, CRITICAL
// above the limit.
struct CheckLevels {
    ThresholdRange warning = ThresholdRange::UpTo(kLimitWarningPercent);
    ThresholdRange critical = ThresholdRange::UpTo(kWholeLimitPercent);
    // The figure the ranges apply to: the current month's, or that of a
    // projection to the month's end when there is one (--on-projection:
    // the straight line from the 1st; --on-projection=recent: the pace of
    // the last days of readings, else the straight line).
    enum class Figure { Current, Projection, RecentProjection };
    Figure appliedTo = Figure::Current;
};
