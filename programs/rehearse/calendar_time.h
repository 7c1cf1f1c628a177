// A calendar instant as the local-time record: the soak's fast clock counts local time on the
// calendar alone, so every minute of a soaked night comes exactly once.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/types.h"
#include "scheduler/calendar_date.h"

inline void ToLocalTime(std::chrono::sys_time<std::chrono::milliseconds> t, LocalTime& now) {
    using namespace std::chrono;
    const sys_time<minutes> minute = floor<minutes>(t);
    const int64_t intoMinute = (t - minute).count();
    now = CalendarTimeOf(minute.time_since_epoch().count());
    now.second = static_cast<uint16_t>(intoMinute / 1000);
    now.milliseconds = static_cast<uint16_t>(intoMinute % 1000);
}
