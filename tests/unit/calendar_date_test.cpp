// The calendar's minutes against the C library's own UTC calendar (timegm, gmtime_r) at minutes
// drawn over four centuries, leap days and the turn of each century among them.
#include <gtest/gtest.h>

#include <time.h>

#include <cstdio>
#include <random>

#include "scheduler/calendar_date.h"

namespace {

LocalTime FromTm(const std::tm& tm) {
    LocalTime t;
    t.year = static_cast<uint16_t>(tm.tm_year + 1900);
    t.month = static_cast<uint16_t>(tm.tm_mon + 1);
    t.day = static_cast<uint16_t>(tm.tm_mday);
    t.dayOfWeek = static_cast<uint16_t>(tm.tm_wday);
    t.hour = static_cast<uint16_t>(tm.tm_hour);
    t.minute = static_cast<uint16_t>(tm.tm_min);
    return t;
}

std::string Text(const LocalTime& t) {
    char text[40];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d (%d) %02d:%02d", t.year, t.month, t.day,
                  t.dayOfWeek, t.hour, t.minute);
    return text;
}

// Minutes from 1900 to 2300: each side of 1970, 2000 (a leap year) and 2100 (none).
constexpr int64_t kFirstMinute = -36816480;  // 1900-01-01 00:00
constexpr int64_t kLastMinute = 173563200;   // 2300-01-01 00:00

}  // namespace

TEST(CalendarDate, MinutesAndDatesAgreeWithTheSystemsCalendar) {
    std::mt19937_64 rng(20261224);
    std::uniform_int_distribution<int64_t> anyMinute(kFirstMinute, kLastMinute);
    const int64_t edges[] = {kFirstMinute, -1, 0, 1,
                             22089599,  // 2011-12-31 23:59
                             15864479,  // 2000-02-29 23:59
                             68459040,  // 2100-03-01 00:00, the day after 2100-02-28
                             kLastMinute};
    for (int i = 0; i < 20000; ++i) {
        const int64_t minute = i < 8 ? edges[i] : anyMinute(rng);
        const std::time_t second = static_cast<std::time_t>(minute * 60);
        std::tm tm{};
        ASSERT_NE(gmtime_r(&second, &tm), nullptr);
        const LocalTime expected = FromTm(tm);
        const LocalTime got = CalendarTimeOf(minute);
        ASSERT_EQ(Text(got), Text(expected)) << "minute " << minute;
        ASSERT_EQ(CalendarMinute(expected), minute) << Text(expected);
        ASSERT_EQ(DayStartOf(minute), minute - (tm.tm_hour * 60 + tm.tm_min)) << Text(expected);
        // The next day and the day a year on, as the system counts them.
        std::tm later = tm;
        later.tm_year += 1;
        later.tm_hour = 0;
        later.tm_min = 0;
        const std::time_t yearOn = timegm(&later);
        const int64_t expectedDays =
            (static_cast<int64_t>(yearOn) / 60 - DayStartOf(minute)) / kMinutesPerDay;
        EXPECT_EQ(DaysBetween(expected, FromTm(later)), expectedDays) << Text(expected);
    }
}
