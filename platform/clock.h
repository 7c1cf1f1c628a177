// Clock: the local time, and the milliseconds that waits are measured in (GetLocalTime,
// GetTickCount, Sleep). The backends' clocks, LinuxClock and Win32Clock, are the machine's own:
// its local time, and real milliseconds one to one.
//
// Who takes which time from here: the log's stamps and the scheduler's window and working-hours
// tests read GetLocalTime; the host probe measures its time-out on MonotonicMs, pauses with Sleep
// and stamps its requests with GetTickCount; the Linux message queue (LinuxMessages) sets its
// timers' deadlines on MonotonicMs and waits for them through RealInstant. The Windows queue's
// timers are the system's own and run in real time whatever the clock.
//
// Another clock may keep a local time of its own (the rehearsal's is made of its steps) and may
// run its milliseconds at another pace (the tests' fast clocks); RealInstant maps them back to
// real time.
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
