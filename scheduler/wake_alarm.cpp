// The wake alarm: before a power off, the machine's clock is set to wake it at the next WakeTime
// after the moment it goes down. A restart needs none.
#include "service/service_module.h"

namespace {

// Days since 1970-01-01 of a civil date, and back (the proleptic Gregorian calendar).
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    year -= month <= 2 ? 1 : 0;
    const int64_t era = (year >= 0 ? year : year - 399) / 400;
    const int64_t yearOfEra = year - era * 400;
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

LocalTime CivilFromMinutes(int64_t minutes) {
    const int64_t days = (minutes >= 0 ? minutes : minutes - 1439) / 1440;
    const int64_t minuteOfDay = minutes - days * 1440;
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t dayOfEra = z - era * 146097;
    const int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t mp = (5 * dayOfYear + 2) / 153;
    const int64_t month = mp + (mp < 10 ? 3 : -9);
    LocalTime t;
    t.year = static_cast<uint16_t>(yearOfEra + era * 400 + (month <= 2 ? 1 : 0));
    t.month = static_cast<uint16_t>(month);
    t.day = static_cast<uint16_t>(dayOfYear - (153 * mp + 2) / 5 + 1);
    t.dayOfWeek = static_cast<uint16_t>(((days % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    t.hour = static_cast<uint16_t>(minuteOfDay / 60);
    t.minute = static_cast<uint16_t>(minuteOfDay % 60);
    return t;
}

int64_t MinutesOf(const LocalTime& t) {
    return DaysFromCivil(t.year, t.month, t.day) * 1440 + t.hour * 60 + t.minute;
}

bool PowersOff(int32_t kind) { return kind != KindRestart && kind != KindForceRestart; }

}  // namespace

LocalTime NextWakeTime(const LocalTime& downAt, int32_t wakeTime) {
    const int64_t down = MinutesOf(downAt);
    const int64_t midnight = down - (downAt.hour * 60 + downAt.minute);
    int64_t wake = midnight + (wakeTime / 100) * 60 + wakeTime % 100;
    if (wake <= down) wake += 1440;  // today's has passed, or is this very minute: tomorrow's
    return CivilFromMinutes(wake);
}

void ServiceModule::SetWakeAlarmFor(int32_t kind, uint32_t minutesUntilDown) {
    if (!IsClockTime(settings.WakeTime) || !PowersOff(kind)) return;
    if (!os.power.CanWakeFromPowerOff()) return;  // said once at start-up
    LocalTime now;
    os.clock.GetLocalTime(now);
    const LocalTime downAt = CivilFromMinutes(MinutesOf(now) + minutesUntilDown);
    const LocalTime at = NextWakeTime(downAt, settings.WakeTime);
    VLOG(LOG, "     WakeAlarm --- %04d.%02d.%02d %02d:%02d\n", at.year, at.month, at.day, at.hour,
         at.minute);
    const uint32_t error = os.power.SetWakeAlarm(at);
    if (error != 0) VLOG(ERR, "     Error --- SetWakeAlarm(); function error! [%d]\n", error);
}
