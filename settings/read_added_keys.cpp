// The keys added to the settings file since its first release: ShutdownDays (the weekday list
// that, when given, takes the place of ShutdownDay), NoticeMinutes and WakeTime. Each is logged
// only when the file has it, so that the settings lines of a file without them stay as they were.
#include <cstring>

#include "service/service_module.h"

namespace {

JapaneseDayNames NamesOf(const ServiceModule& m) {
    JapaneseDayNames names{};
    for (int day = 0; day < 7; ++day) {
        names.letter[day] = m.DayLetter[day];
        names.withYou[day] = m.DayName[2 + day];
    }
    return names;
}

// A time of day written HHMM: hours 0 to 23, minutes 0 to 59.
bool IsClockTime(int32_t hhmm) { return hhmm >= 0 && hhmm / 100 < 24 && hhmm % 100 < 60; }

}  // namespace

void ServiceModule::ReadShutdownDays() {
    Settings& s = settings;
    const uint32_t length = os.profile.GetString("Settings", "ShutdownDays", "", s.ShutdownDaysText,
                                                 sizeof s.ShutdownDaysText, s.IniPath);
    s.ShutdownDays = 0;
    s.ShutdownDaysUnreadable = false;
    if (s.ShutdownDaysText[0] == '\0') return;
    VLOG(LOG, "     ShutdownDays=[%s]\n", s.ShutdownDaysText);
    // A text that filled the buffer may have been cut: it is not taken as a list of days.
    const bool cut = length + 1 >= sizeof s.ShutdownDaysText;
    if (cut || !ParseDayList(s.ShutdownDaysText, NamesOf(*this), s.ShutdownDays))
        s.ShutdownDaysUnreadable = true;
}

void ServiceModule::ReadNoticeAndWake() {
    Settings& s = settings;
    const int32_t notice = os.profile.GetInt("Settings", "NoticeMinutes", 0, s.IniPath);
    s.NoticeMinutes = notice < 0 ? 0 : notice > kMaxNoticeMinutes ? kMaxNoticeMinutes : notice;
    if (s.NoticeMinutes != 0) VLOG(LOG, "     NoticeMinutes=%d\n", s.NoticeMinutes);

    s.WakeTime = os.profile.GetInt("Settings", "WakeTime", kNoWakeTime, s.IniPath);
    if (s.WakeTime == kNoWakeTime) return;
    VLOG(LOG, "     WakeTime=%04d\n", s.WakeTime);
    if (!IsClockTime(s.WakeTime)) {
        s.WakeTime = kNoWakeTime;  // not a time of day: no alarm is set
    } else if (!os.power.CanWakeFromPowerOff()) {
        VLOG(WRN, "     Warning --- WakeTime has no effect: this system cannot be woken from power off\n");
    }
}
