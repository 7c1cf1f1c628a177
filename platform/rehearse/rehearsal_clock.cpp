// RehearsalClock: rehearsal time = start + real time since construction x speed.
#include "platform/rehearse/rehearsal_clock.h"

#include <ctime>
#include <mutex>
#include <thread>

using namespace std::chrono;

// A speed of 0 becomes 1, because RealInstant and Sleep divide by it.
RehearsalClock::RehearsalClock(sys_seconds start, uint32_t speed)
    : start_(start), speed_(speed == 0 ? 1 : speed), realStart_(steady_clock::now()) {}

uint64_t RehearsalClock::MonotonicMs() {
    const auto real = duration_cast<nanoseconds>(steady_clock::now() - realStart_).count();
    // Whole milliseconds and the remainder are scaled apart, so the product stays small without
    // losing the fraction: 2,500,000 ns at speed 60 gives 120 + 30 = 150.
    return static_cast<uint64_t>(real) / 1000000u * speed_ +
           static_cast<uint64_t>(real) % 1000000u * speed_ / 1000000u;
}

// Wraps to 0 after 2^32 ms of rehearsal time, about 49.7 days, which at speed 60 pass in some 20
// real hours.
uint32_t RehearsalClock::GetTickCount() { return static_cast<uint32_t>(MonotonicMs()); }

steady_clock::time_point RehearsalClock::RealInstant(uint64_t monotonicMs) {
    // Rounded up, so that MonotonicMs has reached the point once the instant has come.
    const uint64_t ns = (monotonicMs * 1000000u + speed_ - 1) / speed_;
    return realStart_ + nanoseconds(ns);
}

void RehearsalClock::GetLocalTime(LocalTime& now) {
    const sys_time<milliseconds> t = start_ + milliseconds(MonotonicMs());
    // floor rounds towards the earlier day, so the time of day is never negative, even before
    // 1970.
    const sys_days date = floor<days>(t);
    const year_month_day ymd{date};
    const hh_mm_ss<milliseconds> clock{t - date};
    now.year = static_cast<uint16_t>(int(ymd.year()));
    now.month = static_cast<uint16_t>(unsigned(ymd.month()));
    now.day = static_cast<uint16_t>(unsigned(ymd.day()));
    // Sunday is 0, Saturday 6.
    now.dayOfWeek = static_cast<uint16_t>(weekday{date}.c_encoding());
    now.hour = static_cast<uint16_t>(clock.hours().count());
    now.minute = static_cast<uint16_t>(clock.minutes().count());
    now.second = static_cast<uint16_t>(clock.seconds().count());
    now.milliseconds = static_cast<uint16_t>(clock.subseconds().count());
}

void RehearsalClock::Sleep(uint32_t ms) {
    // At speed 60, 1000 ms is a real wait of 16,666,666 ns.
    std::this_thread::sleep_for(nanoseconds(static_cast<uint64_t>(ms) * 1000000u / speed_));
}

// The result carries local wall-clock fields, not UTC, unless the conversion fails and UTC is
// returned.
sys_seconds LocalTimeNow() {
    static std::mutex lock;  // std::localtime shares one record
    const std::time_t now = std::time(nullptr);
    // Held until the return, since the fields are read from the shared record.
    std::lock_guard<std::mutex> hold(lock);
    const std::tm* local = std::localtime(&now);
    if (local == nullptr) return floor<seconds>(system_clock::now());
    const sys_days date = year{local->tm_year + 1900} / (local->tm_mon + 1) / local->tm_mday;
    return date + hours(local->tm_hour) + minutes(local->tm_min) + seconds(local->tm_sec);
}
