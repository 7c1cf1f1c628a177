// The civil calendar alone, without a time zone: a local time read as if it were UTC, counted in
// days and seconds from 1970-01-01 00:00, and back, through the standard library's dates. The
// scheduler's calendar of minutes counts on it, and so do the clocks that keep no time zone of
// their own (the tests') and a backend's clock where the system refuses the zone's rules.
#pragma once

#include <chrono>
#include <cstdint>

#include "platform/types.h"

// The days from 1970-01-01 to the date of `t` (negative before it); the time of day is not read.
inline int64_t CivilDayOf(const LocalTime& t) {
    using namespace std::chrono;
    const sys_days date = year{t.year} / month{t.month} / day{t.day};
    return static_cast<int64_t>(date.time_since_epoch().count());
}

// `t` as seconds from 1970-01-01 00:00, as if it were UTC; its milliseconds are passed over.
inline int64_t CivilSecondOf(const LocalTime& t) {
    return CivilDayOf(t) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

// The date, weekday and time of day of second `second` of the calendar; milliseconds 0.
inline LocalTime CivilTimeOf(int64_t second) {
    using namespace std::chrono;
    const sys_seconds t{seconds{second}};
    const sys_days date = floor<days>(t);
    const year_month_day ymd{date};
    const hh_mm_ss<seconds> clock{t - date};
    LocalTime at;
    at.year = static_cast<uint16_t>(int(ymd.year()));
    at.month = static_cast<uint16_t>(unsigned(ymd.month()));
    at.day = static_cast<uint16_t>(unsigned(ymd.day()));
    at.dayOfWeek = static_cast<uint16_t>(weekday{date}.c_encoding());
    at.hour = static_cast<uint16_t>(clock.hours().count());
    at.minute = static_cast<uint16_t>(clock.minutes().count());
    at.second = static_cast<uint16_t>(clock.seconds().count());
    return at;
}
