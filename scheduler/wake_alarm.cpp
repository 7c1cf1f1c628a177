// The wake alarm: before a power off, the machine's clock is set to wake it at the next WakeTime
// after the moment it goes down, on a day the schedule keeps the machine for. A restart needs
// none.
#include <chrono>

#include "service/service_module.h"

namespace {

using std::chrono::sys_days;
using Minutes = std::chrono::sys_time<std::chrono::minutes>;

Minutes MinutesOf(const LocalTime& t) {
    using namespace std::chrono;
    const sys_days date = year{t.year} / month{t.month} / day{t.day};
    return date + hours{t.hour} + minutes{t.minute};
}

LocalTime LocalTimeOf(Minutes at) {
    using namespace std::chrono;
    const sys_days date = floor<days>(at);
    const year_month_day ymd{date};
    const auto minuteOfDay = (at - date).count();
    LocalTime t;
    t.year = static_cast<uint16_t>(static_cast<int>(ymd.year()));
    t.month = static_cast<uint16_t>(static_cast<unsigned>(ymd.month()));
    t.day = static_cast<uint16_t>(static_cast<unsigned>(ymd.day()));
    t.dayOfWeek = static_cast<uint16_t>(weekday{date}.c_encoding());
    t.hour = static_cast<uint16_t>(minuteOfDay / 60);
    t.minute = static_cast<uint16_t>(minuteOfDay % 60);
    return t;
}

}  // namespace

LocalTime NextWakeTime(const LocalTime& downAt, int32_t wakeTime, WeekdaySet keptDays) {
    using namespace std::chrono;
    const Minutes down = MinutesOf(downAt);
    Minutes wake = floor<days>(down) + hours{wakeTime / 100} + minutes{wakeTime % 100};
    if (wake <= down) wake += days{1};  // today's has passed, or is this very minute: tomorrow's
    // A week holds every weekday, so a set that is not empty is met within seven days.
    const WeekdaySet listed = keptDays & kEveryWeekday;
    for (int day = 0; listed != 0 && day < 7; ++day, wake += days{1}) {
        const unsigned weekdayOfWake = weekday{floor<days>(wake)}.c_encoding();
        if ((listed & (1u << weekdayOfWake)) != 0) break;
    }
    return LocalTimeOf(wake);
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
