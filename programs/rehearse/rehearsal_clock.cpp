// RehearsalClock: local time = start + real time since construction x speed.
#include "programs/rehearse/rehearsal_clock.h"

#include <ctime>
#include <mutex>
#include <thread>

#include "programs/rehearse/calendar_time.h"

using namespace std::chrono;

RehearsalClock::RehearsalClock(sys_seconds start, uint32_t speed)
    : start_(start), speed_(speed == 0 ? 1 : speed), realStart_(steady_clock::now()) {}

// The probes run for real: their time-outs and pauses are real milliseconds, so the monotonic
// time, the tick count and Sleep stay on real time. Only the local time runs faster.
uint64_t RehearsalClock::MonotonicMs() {
    return static_cast<uint64_t>(duration_cast<milliseconds>(steady_clock::now() - realStart_).count());
}

uint32_t RehearsalClock::GetTickCount() { return static_cast<uint32_t>(MonotonicMs()); }

steady_clock::time_point RehearsalClock::RealInstant(uint64_t monotonicMs) {
    return realStart_ + milliseconds(monotonicMs);
}

// Rehearsal milliseconds since the start: real time since construction times the speed.
uint64_t RehearsalClock::RehearsedMs() {
    const auto real = duration_cast<nanoseconds>(steady_clock::now() - realStart_).count();
    return static_cast<uint64_t>(real) / 1000000u * speed_ +
           static_cast<uint64_t>(real) % 1000000u * speed_ / 1000000u;
}

void RehearsalClock::GetLocalTime(LocalTime& now) {
    ToLocalTime(start_ + milliseconds(RehearsedMs()), now);
}

void RehearsalClock::Sleep(uint32_t ms) { std::this_thread::sleep_for(milliseconds(ms)); }

sys_seconds LocalTimeNow() {
    static std::mutex lock;  // std::localtime shares one record
    const std::time_t now = std::time(nullptr);
    std::lock_guard<std::mutex> hold(lock);
    const std::tm* local = std::localtime(&now);
    if (local == nullptr) return floor<seconds>(system_clock::now());
    const sys_days date = year{local->tm_year + 1900} / (local->tm_mon + 1) / local->tm_mday;
    return date + hours(local->tm_hour) + minutes(local->tm_min) + seconds(local->tm_sec);
}
