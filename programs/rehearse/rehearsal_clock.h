// RehearsalClock: local time that starts at a chosen moment and runs a whole number of times
// faster than real time. The probes keep real time (their time-outs, pauses and tick counts),
// since they ask real processes and real hosts. Local time is counted on the calendar alone, with no daylight-saving
// shifts, so a rehearsed night has every minute exactly once.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/clock.h"

class RehearsalClock : public Clock {
public:
    // `start` is the local calendar time at which the clock starts, as if it were UTC.
    RehearsalClock(std::chrono::sys_seconds start, uint32_t speed);

    void GetLocalTime(LocalTime& now) override;
    uint32_t GetTickCount() override;
    uint64_t MonotonicMs() override;
    std::chrono::steady_clock::time_point RealInstant(uint64_t monotonicMs) override;
    void Sleep(uint32_t ms) override;

    uint32_t speed() const { return speed_; }

private:
    uint64_t RehearsedMs();

    std::chrono::sys_seconds start_;
    uint32_t speed_;
    std::chrono::steady_clock::time_point realStart_;
};

// The local calendar time now, as RehearsalClock takes its start.
std::chrono::sys_seconds LocalTimeNow();
