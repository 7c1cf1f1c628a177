// ShutdownDays, read: the weekday list that, when given, takes the place of ShutdownDay. Logged
// only when the file has it, so that the settings lines of a file without it stay as they were.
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
