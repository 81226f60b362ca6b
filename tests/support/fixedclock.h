#pragma once

#include "settings/clock.h"

// Clock double: a time of day that stands still until a test moves it.
class FixedClock : public Clock {
public:
    explicit FixedClock(double seconds = 0.0) : seconds(seconds) {}
    double secondsSinceMidnight() const override { return seconds; }

    double seconds;
};
