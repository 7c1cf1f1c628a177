// RehearsalClock: local time = the running step's instant + the real time the step has taken.
#include "programs/rehearse/rehearsal_clock.h"

#include <ctime>

#include "scheduler/calendar_date.h"

using namespace std::chrono;

// Until a step begins, running_ is false and NowLocked answers stepTime_, so readings before the
// first step give `start`.
RehearsalClock::RehearsalClock(Clock& native, sys_seconds start)
    : native_(native), start_(start), stepTime_(start) {}

void RehearsalClock::GetLocalTime(LocalTime& now) {
    Instant instant;
    {
        // The lock covers only the reading of the step's state; the calendar conversion below runs
        // without it.
        std::lock_guard<std::mutex> hold(lock_);
        instant = NowLocked();
    }
    // An instant 7.250 s into a minute gives second 7 and 250 ms; floor keeps the remainder within
    // 0 to 999.
    const sys_seconds second = floor<seconds>(instant);
    native_.LocalTimeOf(second.time_since_epoch().count(), now);
    now.milliseconds = static_cast<uint16_t>((instant - second).count());
}

void RehearsalClock::GetLocalTimeAfter(uint32_t minutes, LocalTime& at) {
    // InstantNow takes lock_ itself, so it must not be held here. The 64-bit factor keeps a large
    // `minutes` from wrapping.
    LocalTimeOf(InstantNow() + int64_t{60} * minutes, at);
}

int64_t RehearsalClock::InstantNow() {
    std::lock_guard<std::mutex> hold(lock_);
    return floor<seconds>(NowLocked()).time_since_epoch().count();
}

void RehearsalClock::LocalTimeOf(int64_t instant, LocalTime& at) {
    native_.LocalTimeOf(instant, at);
}

// Real time: the probes' time-outs, pauses and request stamps.
uint32_t RehearsalClock::GetTickCount() { return native_.GetTickCount(); }
uint64_t RehearsalClock::MonotonicMs() { return native_.MonotonicMs(); }
steady_clock::time_point RehearsalClock::RealInstant(uint64_t monotonicMs) {
    return native_.RealInstant(monotonicMs);
}
void RehearsalClock::Sleep(uint32_t ms) { native_.Sleep(ms); }

void RehearsalClock::BeginMinuteStep(uint64_t minute) {
    std::lock_guard<std::mutex> hold(lock_);
    // Counted from start_, not from the last step, so long steps add no drift: from 22:00, minute
    // 3 begins at 22:03 even if the step before ran past it.
    stepTime_ = start_ + minutes(minute);
    stepBeganMs_ = native_.MonotonicMs();
    running_ = true;
}

void RehearsalClock::BeginFollowingStep() {
    std::lock_guard<std::mutex> hold(lock_);
    // Must come before stepBeganMs_ is reset, or the time a running step has taken would be lost.
    stepTime_ = NowLocked();
    stepBeganMs_ = native_.MonotonicMs();
    running_ = true;
}

void RehearsalClock::EndStep() {
    std::lock_guard<std::mutex> hold(lock_);
    // Read while running_ is still true; afterwards NowLocked would give the step's beginning
    // instead of its end.
    stepTime_ = NowLocked();
    running_ = false;
}

RehearsalClock::Instant RehearsalClock::NowLocked() {
    if (!running_) return stepTime_;
    return stepTime_ + milliseconds(native_.MonotonicMs() - stepBeganMs_);
}

sys_seconds InstantOfLocalTime(int year, int month, int day, int hour, int minute) {
    std::tm local = {};
    // std::tm counts years from 1900 and months from 0: March 2025 is 125 and 2.
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_isdst = -1;  // the zone's rules say whether summer time holds
    const std::time_t instant = std::mktime(&local);
    if (instant == static_cast<std::time_t>(-1)) {  // beyond the system's calendar: as UTC
        LocalTime t;
        t.year = static_cast<uint16_t>(year);
        t.month = static_cast<uint16_t>(month);
        t.day = static_cast<uint16_t>(day);
        t.hour = static_cast<uint16_t>(hour);
        t.minute = static_cast<uint16_t>(minute);
        return sys_seconds{seconds{CalendarMinute(t) * 60}};
    }
    return sys_seconds{seconds{static_cast<int64_t>(instant)}};
}
