// LinuxClock: the real local time (localtime_r, after tzset so that a time zone changed while
// the service runs, in TZ or /etc/localtime, is taken at the next reading), the boot clock for
// GetTickCount, and the steady clock for monotonic time and sleeping.
#pragma once

#include "platform/clock.h"

class LinuxClock : public Clock {
public:
    void GetLocalTime(LocalTime& now) override;
    // localtime_r of the real time `minutes` later: the zone's rules of that moment.
    void GetLocalTimeAfter(uint32_t minutes, LocalTime& at) override;
    uint32_t GetTickCount() override;
    uint64_t MonotonicMs() override;
    std::chrono::steady_clock::time_point RealInstant(uint64_t monotonicMs) override;
    void Sleep(uint32_t ms) override;
    int64_t InstantNow() override;
    void LocalTimeOf(int64_t instant, LocalTime& at) override;
};
