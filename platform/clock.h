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
    // The local date and time `minutes` from now, by the time zone's rules (a change to or from
    // daylight-saving time on the way counted). A clock without a zone of its own counts on its
    // local time's calendar.
    virtual void GetLocalTimeAfter(uint32_t minutes, LocalTime& at) {
        GetLocalTime(at);
        using namespace std::chrono;
        const sys_days date = year{at.year} / month{at.month} / day{at.day};
        const sys_time<std::chrono::minutes> later =
            date + hours{at.hour} + std::chrono::minutes{at.minute} + std::chrono::minutes{minutes};
        const sys_days laterDate = floor<days>(later);
        const year_month_day ymd{laterDate};
        const auto minuteOfDay = (later - laterDate).count();
        at.year = static_cast<uint16_t>(static_cast<int>(ymd.year()));
        at.month = static_cast<uint16_t>(static_cast<unsigned>(ymd.month()));
        at.day = static_cast<uint16_t>(static_cast<unsigned>(ymd.day()));
        at.dayOfWeek = static_cast<uint16_t>(weekday{laterDate}.c_encoding());
        at.hour = static_cast<uint16_t>(minuteOfDay / 60);
        at.minute = static_cast<uint16_t>(minuteOfDay % 60);
    }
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
