#pragma once

#include "settings/clock.h"

// Clock double: a time that stands still until a test moves it. The date
// and time are invalid unless a test sets them, so no month is current.
class FixedClock : public Clock {
public:
    explicit FixedClock(double seconds = 0.0) : seconds(seconds) {}
    double secondsSinceMidnight() const override { return seconds; }
    QDateTime now() const override { return dateTime; }

    double seconds;
    QDateTime dateTime;
};
