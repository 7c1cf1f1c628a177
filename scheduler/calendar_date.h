// The civil calendar: local times counted as minutes on it, as if local time were UTC, and back.
// The window walk, the wake alarm, the check's window lines and the rehearsal's fast clock count
// dates, weekdays and leap years here, on the one calendar of days and seconds
// (platform/civil_calendar.h).
#pragma once

#include <cstdint>

#include "platform/types.h"

constexpr int64_t kMinutesPerDay = 1440;

// The local time `t` as a minute of the calendar: minute 0 is 1970-01-01 00:00.
int64_t CalendarMinute(const LocalTime& t);

// The date, weekday and time of day of calendar minute `minute`; seconds and milliseconds 0.
LocalTime CalendarTimeOf(int64_t minute);

// The first minute of the day of calendar minute `minute`.
int64_t DayStartOf(int64_t minute);

// The days from the date of `from` to the date of `to`: 1 for the next day, negative before.
int64_t DaysBetween(const LocalTime& from, const LocalTime& to);
