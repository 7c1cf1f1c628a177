// The wake alarm: before a power off, the machine's clock is set to wake it at the next WakeTime
// after the moment it goes down, on a day the schedule keeps the machine for. A restart needs
// none.
#include "scheduler/calendar_date.h"
#include "service/service_module.h"

LocalTime NextWakeTime(const LocalTime& downAt, int32_t wakeTime, WeekdaySet keptDays) {
    const int64_t down = CalendarMinute(downAt);
    int64_t wake = DayStartOf(down) + wakeTime / 100 * 60 + wakeTime % 100;
    if (wake <= down) wake += kMinutesPerDay;  // today's has passed, or is this very minute
    // A week holds every weekday, so a set that is not empty is met within seven days.
    const WeekdaySet listed = keptDays & kEveryWeekday;
    for (int day = 0; listed != 0 && day < 7; ++day, wake += kMinutesPerDay) {
        if ((listed & (1u << CalendarTimeOf(wake).dayOfWeek)) != 0) break;
    }
    return CalendarTimeOf(wake);
}

void ServiceModule::SetWakeAlarmFor(uint32_t flags, uint32_t minutesUntilDown) {
    if (!IsClockTime(settings.WakeTime) || (flags & kEwxReboot) != 0) return;
    if (!os.power.CanWakeFromPowerOff()) return;  // the settings check says so at start-up
    LocalTime down;
    os.clock.GetLocalTimeAfter(minutesUntilDown, down);
    const LocalTime at = NextWakeTime(down, settings.WakeTime, settings.ShutdownDays);
    VLOG(LOG, "     WakeAlarm --- %04d.%02d.%02d %02d:%02d\n", at.year, at.month, at.day, at.hour,
         at.minute);
    const uint32_t error = os.power.SetWakeAlarm(at);
    if (error != 0) VLOG(ERR, "     Error --- SetWakeAlarm(); function error! [%d]\n", error);
}
