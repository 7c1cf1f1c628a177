// RehearsalClock: local time = the running step's instant + the real time the step has taken.
#include "programs/rehearse/rehearsal_clock.h"

#include <ctime>

#include "programs/rehearse/calendar_time.h"

using namespace std::chrono;

RehearsalClock::RehearsalClock(Clock& native, sys_seconds start)
    : native_(native), start_(start), stepTime_(start) {}

void RehearsalClock::GetLocalTime(LocalTime& now) {
    Instant local;
    {
        std::lock_guard<std::mutex> hold(lock_);
        local = NowLocked();
    }
    ToLocalTime(local, now);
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
    stepTime_ = start_ + minutes(minute);
    stepBeganMs_ = native_.MonotonicMs();
    running_ = true;
}

void RehearsalClock::BeginFollowingStep() {
    std::lock_guard<std::mutex> hold(lock_);
    stepTime_ = NowLocked();
    stepBeganMs_ = native_.MonotonicMs();
    running_ = true;
}

void RehearsalClock::EndStep() {
    std::lock_guard<std::mutex> hold(lock_);
    stepTime_ = NowLocked();
    running_ = false;
}

RehearsalClock::Instant RehearsalClock::NowLocked() {
    if (!running_) return stepTime_;
    return stepTime_ + milliseconds(native_.MonotonicMs() - stepBeganMs_);
}

sys_seconds LocalTimeNow() {
    static std::mutex lock;  // std::localtime shares one record
    const std::time_t now = std::time(nullptr);
    std::lock_guard<std::mutex> hold(lock);
    const std::tm* local = std::localtime(&now);
    if (local == nullptr) return floor<seconds>(system_clock::now());
    const sys_days date = year{local->tm_year + 1900} / (local->tm_mon + 1) / local->tm_mday;
    return date + hours(local->tm_hour) + minutes(local->tm_min) + seconds(local->tm_sec);
}
