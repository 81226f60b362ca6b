#pragma once

#include <QDateTime>

// Seam for the time: the time of day seeds the scrambling generator, the
// date and time place the current month for its outlook. Tests hold it still.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double secondsSinceMidnight() const = 0;
    // The local date and time.
    virtual QDateTime now() const = 0;
};

// The local time with millisecond resolution.
class SystemClock : public Clock {
public:
    double secondsSinceMidnight() const override;
    QDateTime now() const override;
};
