// Local times ahead of now, through the clock's own calendar (Clock::InstantNow and LocalTimeOf):
// what the notice's text and the wake alarm need, counted as the scheduler's steps count, with
// the time zone's rules. A time that the clocks skip that night does not come; one that they
// show twice comes first at its first showing.
#pragma once

#include <cstdint>

#include "platform/clock.h"

// The local time `minutes` minutes after now.
void LocalTimeAfter(Clock& clock, int64_t minutes, LocalTime& at);

// The first whole minute at least `fromMinutes` minutes after now whose local time of day is
// `hhmm`, searched over `days` days: its local time in `at` and its distance from now in
// `minutesAhead`. False when `hhmm` is no time of day or none comes within the search.
bool NextLocalTimeOfDay(Clock& clock, int32_t hhmm, int64_t fromMinutes, int days, LocalTime& at,
                        int64_t& minutesAhead);
