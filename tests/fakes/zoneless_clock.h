// ZonelessClock: the calendar of a test's clock, which keeps no time zone: its local time counts
// as UTC, its instant is that local time in seconds, and the local time some minutes on is that
// of the instant as many minutes later. A clock derived from it states only its time and its
// milliseconds.
#pragma once

#include "platform/civil_calendar.h"
#include "platform/clock.h"

class ZonelessClock : public Clock {
public:
    void GetLocalTimeAfter(uint32_t minutes, LocalTime& at) override {
        LocalTimeOf(InstantNow() + int64_t{60} * minutes, at);
    }
    int64_t InstantNow() override {
        LocalTime now;
        GetLocalTime(now);
        return CivilSecondOf(now);
    }
    void LocalTimeOf(int64_t instant, LocalTime& at) override { at = CivilTimeOf(instant); }
};
