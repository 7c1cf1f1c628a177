// Win32Clock: the real local clock; its monotonic time is the steady clock's, in real time.
#include "platform/win32/clock.h"

#include "platform/civil_calendar.h"
#include "platform/win32/windows_api.h"

namespace {

// FILETIME counts 100-nanosecond intervals from 1601-01-01; the instant counts seconds from 1970.
constexpr int64_t kFileTimeOf1970 = 116444736000000000LL;
constexpr int64_t kFileTicksPerSecond = 10000000LL;

void CopyTime(const SYSTEMTIME& t, LocalTime& at) {
    at.year = t.wYear;
    at.month = t.wMonth;
    at.dayOfWeek = t.wDayOfWeek;
    at.day = t.wDay;
    at.hour = t.wHour;
    at.minute = t.wMinute;
    at.second = t.wSecond;
    at.milliseconds = t.wMilliseconds;
}

}  // namespace

void Win32Clock::GetLocalTime(LocalTime& now) {
    SYSTEMTIME t;
    ::GetLocalTime(&t);
    CopyTime(t, now);
}

// The count is 32 bits wide and wraps to 0 after about 49.7 days, so compare two readings by
// unsigned subtraction.
uint32_t Win32Clock::GetTickCount() { return ::GetTickCount(); }

uint64_t Win32Clock::MonotonicMs() {
    auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
}

// Undoes MonotonicMs: both count from the steady clock's epoch, so only its values fit here. The
// result can lie up to a millisecond before the reading, whose fraction was cut.
std::chrono::steady_clock::time_point Win32Clock::RealInstant(uint64_t monotonicMs) {
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(monotonicMs));
}

void Win32Clock::Sleep(uint32_t ms) { ::Sleep(ms); }

void Win32Clock::GetLocalTimeAfter(uint32_t minutes, LocalTime& at) {
    LocalTimeOf(InstantNow() + int64_t{60} * minutes, at);
}

int64_t Win32Clock::InstantNow() {
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    const int64_t ticks =
        static_cast<int64_t>((static_cast<uint64_t>(now.dwHighDateTime) << 32) | now.dwLowDateTime);
    // Drops the part second: 116444736015000000 ticks are 15000000 past 1970 and give 1.
    return (ticks - kFileTimeOf1970) / kFileTicksPerSecond;
}

void Win32Clock::LocalTimeOf(int64_t instant, LocalTime& at) {
    const uint64_t ticks = static_cast<uint64_t>(instant * kFileTicksPerSecond + kFileTimeOf1970);
    FILETIME file;
    file.dwLowDateTime = static_cast<DWORD>(ticks & 0xFFFFFFFFu);
    file.dwHighDateTime = static_cast<DWORD>(ticks >> 32);
    SYSTEMTIME utc, local;
    if (!::FileTimeToSystemTime(&file, &utc) ||
        !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &local)) {
        at = CivilTimeOf(instant);  // the calendar alone, should the system refuse
        return;
    }
    CopyTime(local, at);
    at.milliseconds = 0;
}
