// The keys added to the settings file since its first release: ShutdownDays (the weekday list
// that, when given, takes the place of ShutdownDay), NoticeMinutes and WakeTime. The settings
// lines show each only when the file gives it, so a file without them logs as it always did.
#include "service/service_module.h"

namespace {

JapaneseDayNames NamesOf(const ServiceModule& m) {
    JapaneseDayNames names{};
    for (int day = 0; day < 7; ++day) {
        names.letter[day] = m.DayLetter[day];
        names.withYou[day] = m.DayName[2 + day];
    }
    names.workingDays = m.WorkingDaysName;
    names.everyDay = m.DayName[0];
    return names;
}

}  // namespace

bool IsClockTime(int32_t hhmm) { return hhmm >= 0 && hhmm / 100 < 24 && hhmm % 100 < 60; }

void ServiceModule::ReadShutdownDays() {
    Settings& s = settings;
    const uint32_t length =
        os.profile.GetString(kSettingsSection, "ShutdownDays", "", s.ShutdownDaysText,
                             sizeof s.ShutdownDaysText, s.IniPath);
    s.ShutdownDays = 0;
    s.ShutdownDaysUnreadable = false;
    if (s.ShutdownDaysText[0] == '\0') return;
    // A text that filled the buffer may have been cut: it is not taken as a list of days.
    const bool cut = length + 1 >= sizeof s.ShutdownDaysText;
    if (cut || !ParseDayList(s.ShutdownDaysText, NamesOf(*this), s.ShutdownDays))
        s.ShutdownDaysUnreadable = true;
}

void ServiceModule::ReadNoticeAndWake() {
    Settings& s = settings;
    const int32_t notice = os.profile.GetInt(kSettingsSection, "NoticeMinutes", 0, s.IniPath);
    s.NoticeMinutes = notice < 0 ? 0 : notice > kMaxNoticeMinutes ? kMaxNoticeMinutes : notice;
    // Kept as written; a value that is no time of day sets no alarm.
    s.WakeTime = os.profile.GetInt(kSettingsSection, "WakeTime", kNoWakeTime, s.IniPath);
}
