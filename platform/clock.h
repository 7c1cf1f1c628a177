// Clock: local time, milliseconds since start, and sleeping (GetLocalTime, GetTickCount, Sleep).
// A clock may run faster than real time (the rehearsal); everything that waits takes its time from here.
#pragma once

#include <chrono>

#include "platform/types.h"

class Clock {
public:
    virtual ~Clock() = default;
    // GetLocalTime: the local date and time now.
    virtual void GetLocalTime(LocalTime& now) = 0;
    // GetTickCount: milliseconds since the system started, wrapping at 2^32.
    virtual uint32_t GetTickCount() = 0;
    // Monotonic milliseconds on this clock's own time scale; never goes back.
    virtual uint64_t MonotonicMs() = 0;
    // The real steady-clock instant at which this clock's MonotonicMs() reaches `monotonicMs`,
    // so that waiting code can sleep in real time until a point of clock time.
    virtual std::chrono::steady_clock::time_point RealInstant(uint64_t monotonicMs) = 0;
    // Sleep: pause the calling thread for `ms` milliseconds of this clock.
    virtual void Sleep(uint32_t ms) = 0;
};
