// The civil calendar, through std::chrono's dates.
#include "scheduler/calendar_date.h"

#include <chrono>

namespace {

std::chrono::sys_days DateOf(const LocalTime& t) {
    using namespace std::chrono;
    return year{t.year} / month{t.month} / day{t.day};
}

}  // namespace

int64_t CalendarMinute(const LocalTime& t) {
    // Seconds and dayOfWeek are ignored, so 1970-01-02 01:30 gives 1 * 1440 + 90 = 1530.
    return static_cast<int64_t>(DateOf(t).time_since_epoch().count()) * kMinutesPerDay +
           t.hour * 60 + t.minute;
}

int64_t DayStartOf(int64_t minute) {
    // The second remainder keeps this in 0 to 1439 before 1970 too: minute -1 gives -1, then 1439,
    // so its day starts at -1440 rather than 0.
    const int64_t intoDay = ((minute % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay;
    return minute - intoDay;
}

LocalTime CalendarTimeOf(int64_t minute) {
    using namespace std::chrono;
    const int64_t start = DayStartOf(minute);
    // Exact even for negative minutes, since start is a multiple of 1440; dividing minute itself
    // would round -1 up to day 0.
    const sys_days date{days{start / kMinutesPerDay}};
    const year_month_day ymd{date};
    const int64_t intoDay = minute - start;
    LocalTime t{};
    t.year = static_cast<uint16_t>(static_cast<int>(ymd.year()));
    t.month = static_cast<uint16_t>(static_cast<unsigned>(ymd.month()));
    t.day = static_cast<uint16_t>(static_cast<unsigned>(ymd.day()));
    // Counts from 0 for Sunday to 6 for Saturday.
    t.dayOfWeek = static_cast<uint16_t>(weekday{date}.c_encoding());
    t.hour = static_cast<uint16_t>(intoDay / 60);
    t.minute = static_cast<uint16_t>(intoDay % 60);
    return t;
}

int64_t DaysBetween(const LocalTime& from, const LocalTime& to) {
    // Times of day play no part: 23:59 to 00:01 the next day is 1.
    return static_cast<int64_t>((DateOf(to) - DateOf(from)).count());
}
