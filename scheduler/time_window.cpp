// Time ranges, the shutdown window and working hours. Times of day are HHMM integers read afresh
// from the local clock by every test.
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
    if (!ShutdownDayMatches(now, settings.ShutdownDay, settings.ShutdownDays)) return false;
    return InTimeRange(TimeOfDay(now), settings.ShutdownTime, settings.ShutdownEndTime);
}

bool ServiceModule::IsWorkingHours() {
    LocalTime now;
    os.clock.GetLocalTime(now);
    return InTimeRange(TimeOfDay(now), settings.StartTime, settings.ShutdownTime);
}
