// A calendar instant as the local-time record: the soak's fast clock counts local time on the
// calendar alone, so every minute of a soaked night comes exactly once.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/types.h"

inline void ToLocalTime(std::chrono::sys_time<std::chrono::milliseconds> t, LocalTime& now) {
    using namespace std::chrono;
    const sys_days date = floor<days>(t);
    const year_month_day ymd{date};
    const hh_mm_ss<milliseconds> clock{t - date};
    now.year = static_cast<uint16_t>(int(ymd.year()));
    now.month = static_cast<uint16_t>(unsigned(ymd.month()));
    now.day = static_cast<uint16_t>(unsigned(ymd.day()));
    now.dayOfWeek = static_cast<uint16_t>(weekday{date}.c_encoding());
    now.hour = static_cast<uint16_t>(clock.hours().count());
    now.minute = static_cast<uint16_t>(clock.minutes().count());
    now.second = static_cast<uint16_t>(clock.seconds().count());
    now.milliseconds = static_cast<uint16_t>(clock.subseconds().count());
}
