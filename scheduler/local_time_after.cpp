// Local times ahead of now: instants a whole number of minutes apart, turned into local time by
// the clock's calendar.
#include "scheduler/local_time_after.h"

#include "scheduler/calendar_date.h"

void LocalTimeAfter(Clock& clock, int64_t minutes, LocalTime& at) {
    clock.LocalTimeOf(clock.InstantNow() + minutes * 60, at);
}

bool NextLocalTimeOfDay(Clock& clock, int32_t hhmm, int64_t fromMinutes, int days, LocalTime& at,
                        int64_t& minutesAhead) {
    if (hhmm < 0 || hhmm / 100 >= 24 || hhmm % 100 >= 60) return false;
    const int64_t now = clock.InstantNow();
    const int64_t base = now - now % 60;  // whole minutes
    const int64_t last = fromMinutes + static_cast<int64_t>(days) * kMinutesPerDay;
    for (int64_t minute = fromMinutes; minute <= last; ++minute) {
        clock.LocalTimeOf(base + minute * 60, at);
        if (at.hour * 100 + at.minute != hhmm) continue;
        minutesAhead = minute;
        return true;
    }
    return false;
}
