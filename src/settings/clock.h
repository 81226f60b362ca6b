#pragma once

// Seam for the time of day that seeds the scrambling generator, so that
// tests can hold the clock still.
class Clock {
public:
    virtual ~Clock() = default;
    virtual double secondsSinceMidnight() const = 0;
};

// The local time of day with millisecond resolution.
class SystemClock : public Clock {
public:
    double secondsSinceMidnight() const override;
};
