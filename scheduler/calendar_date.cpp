// The civil calendar in minutes, on the platform's calendar of days and seconds.
#include "scheduler/calendar_date.h"

#include "platform/civil_calendar.h"

int64_t CalendarMinute(const LocalTime& t) {
    return CivilDayOf(t) * kMinutesPerDay + t.hour * 60 + t.minute;
}

int64_t DayStartOf(int64_t minute) {
    // The second remainder keeps this in 0 to 1439 before 1970 too: minute -1 gives -1, then 1439,
    // so its day starts at -1440 rather than 0.
    const int64_t intoDay = ((minute % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay;
    return minute - intoDay;
}

LocalTime CalendarTimeOf(int64_t minute) { return CivilTimeOf(minute * 60); }

int64_t DaysBetween(const LocalTime& from, const LocalTime& to) {
    return CivilDayOf(to) - CivilDayOf(from);
}
