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

uint32_t Win32Clock::GetTickCount() { return ::GetTickCount(); }

uint64_t Win32Clock::MonotonicMs() {
    auto sinceEpoch = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count();
}

std::chrono::steady_clock::time_point Win32Clock::RealInstant(uint64_t monotonicMs) {
    return std::chrono::steady_clock::time_point(std::chrono::milliseconds(monotonicMs));
}

void Win32Clock::Sleep(uint32_t ms) { ::Sleep(ms); }
