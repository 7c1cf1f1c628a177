// Win32Clock: the real local clock; its monotonic time is the steady clock's, in real time.
#include "platform/win32/clock.h"

#include "platform/win32/windows_api.h"

void Win32Clock::GetLocalTime(LocalTime& now) {
    SYSTEMTIME t;
    ::GetLocalTime(&t);
    now.year = t.wYear;
    now.month = t.wMonth;
    now.dayOfWeek = t.wDayOfWeek;
    now.day = t.wDay;
    now.hour = t.wHour;
    now.minute = t.wMinute;
    now.second = t.wSecond;
    now.milliseconds = t.wMilliseconds;
}

void Win32Clock::GetLocalTimeAfter(uint32_t minutes, LocalTime& at) {
    FILETIME now;
    ::GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER ticks;
    ticks.LowPart = now.dwLowDateTime;
    ticks.HighPart = now.dwHighDateTime;
    ticks.QuadPart += static_cast<ULONGLONG>(minutes) * 60ull * 10000000ull;  // 100 ns units
    const FILETIME later = {ticks.LowPart, ticks.HighPart};
    SYSTEMTIME utc;
    SYSTEMTIME t;
    if (!::FileTimeToSystemTime(&later, &utc) ||
        !::SystemTimeToTzSpecificLocalTime(nullptr, &utc, &t)) {
        Clock::GetLocalTimeAfter(minutes, at);  // the calendar of the local time, as before
        return;
    }
    at.year = t.wYear;
    at.month = t.wMonth;
    at.dayOfWeek = t.wDayOfWeek;
    at.day = t.wDay;
    at.hour = t.wHour;
    at.minute = t.wMinute;
    at.second = t.wSecond;
    at.milliseconds = t.wMilliseconds;
}

uint32_t Win32Clock::GetTickCount() { return ::GetTickCount(); }

uint64_t Win32Clock::MonotonicMs() {
    auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
}

std::chrono::steady_clock::time_point Win32Clock::RealInstant(uint64_t monotonicMs) {
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(monotonicMs));
}

void Win32Clock::Sleep(uint32_t ms) { ::Sleep(ms); }
