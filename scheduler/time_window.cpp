// Time ranges, the shutdown window and working hours. Times of day are HHMM integers read afresh
// from the local clock by every test; the shutdown window is tested on the scheduler's way through
// local time (window_calendar.h), the same the check command and the living status walk.
#include "service/service_module.h"

namespace {

int32_t TimeOfDay(const LocalTime& now) { return now.hour * 100 + now.minute; }

}  // namespace

bool ShutdownDayMatches(const LocalTime& now, int32_t shutdownDay, WeekdaySet days) {
    if (days != 0) return now.dayOfWeek < 7 && (days & (1u << now.dayOfWeek)) != 0;
    if (shutdownDay == 0) return true;
    if (shutdownDay > 0) return now.day == shutdownDay;
    return now.dayOfWeek == -static_cast<int64_t>(shutdownDay) - 1;  // wide: no overflow
}

bool InTimeRange(int32_t now, int32_t from, int32_t to) {
    if (from < to) return from <= now && now < to;
    return now >= from || now < to;  // wraps past midnight; equal bounds are the whole day
}

bool ServiceModule::IsShutdownWindow() {
    LocalTime now;
    os.clock.GetLocalTime(now);
    return windowSteps.Step(settings, now);
}

void ServiceModule::NoteStepTime() {
    LocalTime now;
    os.clock.GetLocalTime(now);
    windowSteps.Step(settings, now);
    const bool repeating = windowSteps.Repeating();
    if (repeating && !windowRepeatLogged)
        VLOG(WRN,
             "     Warning --- the local time went back to %04d-%02d-%02d %02d:%02d: no shutdown"
             " window opens until it passes the latest time already seen\n",
             now.year, now.month, now.day, now.hour, now.minute);
    windowRepeatLogged = repeating;
}

bool ServiceModule::IsWorkingHours() {
    LocalTime now;
    os.clock.GetLocalTime(now);
    return InTimeRange(TimeOfDay(now), settings.StartTime, settings.ShutdownTime);
}
