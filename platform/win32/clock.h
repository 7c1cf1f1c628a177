// Win32Clock: the real local clock (GetLocalTime, GetTickCount, Sleep); its calendar is the
// system time (GetSystemTimeAsFileTime) turned into local time by the zone's current rules
// (SystemTimeToTzSpecificLocalTime).
#pragma once

#include "platform/clock.h"

class Win32Clock : public Clock {
public:
    void GetLocalTime(LocalTime& now) override;
    // The system time `minutes` later, in the zone's local time of that moment.
    void GetLocalTimeAfter(uint32_t minutes, LocalTime& at) override;
    uint32_t GetTickCount() override;
    uint64_t MonotonicMs() override;
    std::chrono::steady_clock::time_point RealInstant(uint64_t monotonicMs) override;
    void Sleep(uint32_t ms) override;
    int64_t InstantNow() override;
    void LocalTimeOf(int64_t instant, LocalTime& at) override;
};
