// LinuxClock: real time, one to one.
#include "platform/linux/clock.h"

#include <time.h>

#include <thread>

void LinuxClock::GetLocalTime(LocalTime& now) {
    struct timespec realTime = {};
    clock_gettime(CLOCK_REALTIME, &realTime);
    LocalTimeOf(realTime.tv_sec, now);
    now.milliseconds = static_cast<uint16_t>(realTime.tv_nsec / 1000000);
}

void LinuxClock::GetLocalTimeAfter(uint32_t minutes, LocalTime& at) {
    LocalTimeOf(InstantNow() + int64_t{60} * minutes, at);
}

int64_t LinuxClock::InstantNow() {
    struct timespec realTime = {};
    clock_gettime(CLOCK_REALTIME, &realTime);
    return realTime.tv_sec;
}

void LinuxClock::LocalTimeOf(int64_t instant, LocalTime& at) {
    // localtime_r alone keeps the zone it read first; tzset reads TZ again, and without TZ
    // looks whether /etc/localtime has changed.
    tzset();
    struct tm local = {};
    const time_t seconds = static_cast<time_t>(instant);
    localtime_r(&seconds, &local);
    at.year = static_cast<uint16_t>(local.tm_year + 1900);
    at.month = static_cast<uint16_t>(local.tm_mon + 1);
    at.dayOfWeek = static_cast<uint16_t>(local.tm_wday);
    at.day = static_cast<uint16_t>(local.tm_mday);
    at.hour = static_cast<uint16_t>(local.tm_hour);
    at.minute = static_cast<uint16_t>(local.tm_min);
    // A leap second reads as the 59th, as the Windows record knows no 60th.
    at.second = static_cast<uint16_t>(local.tm_sec > 59 ? 59 : local.tm_sec);
    at.milliseconds = 0;
}

// Milliseconds since boot, suspended time included, wrapping at 2^32 as GetTickCount does.
uint32_t LinuxClock::GetTickCount() {
    struct timespec boot = {};
    if (clock_gettime(CLOCK_BOOTTIME, &boot) != 0) clock_gettime(CLOCK_MONOTONIC, &boot);
    const uint64_t ms =
        static_cast<uint64_t>(boot.tv_sec) * 1000u + static_cast<uint64_t>(boot.tv_nsec) / 1000000u;
    return static_cast<uint32_t>(ms);
}

uint64_t LinuxClock::MonotonicMs() {
    using namespace std::chrono;
    return static_cast<uint64_t>(
        duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// This clock runs at real speed, so its milliseconds are the steady clock's own.
std::chrono::steady_clock::time_point LinuxClock::RealInstant(uint64_t monotonicMs) {
    using namespace std::chrono;
    return steady_clock::time_point(duration_cast<steady_clock::duration>(
        milliseconds(static_cast<milliseconds::rep>(monotonicMs))));
}

void LinuxClock::Sleep(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
