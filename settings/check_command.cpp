// The check command: the settings file read as the service reads it, its problems, the schedule
// and the next shutdown windows, on standard output. It writes nothing and opens no log.
#include <chrono>
#include <cstdarg>
#include <cstdio>

#include "service/service_module.h"

namespace {

constexpr int kWindowsShown = 3;
constexpr int kDaysSearched = 3 * 366;  // a day of the month recurs within two months

const char* const kWeekdayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Whether the shutdown window opens on a date of this day of the month and weekday (0 Sunday).
bool DaySelected(const Settings& s, unsigned dayOfMonth, unsigned weekday) {
    LocalTime date;
    date.day = static_cast<uint16_t>(dayOfMonth);
    date.dayOfWeek = static_cast<uint16_t>(weekday);
    return ShutdownDayMatches(date, s.ShutdownDay, s.ShutdownDays);
}

// Formats one text and writes it to standard output.
__attribute__((format(printf, 2, 3))) void Say(Console& console, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    console.WriteOut(text);
}

}  // namespace

int ServiceModule::RunCheckCommand() {
    Console& out = os.console;

    ReadSettingsValues();
    const Settings& s = settings;
    const uint32_t status = os.profile.FileStatus(s.IniPath);
    Say(out, "Settings file %s\n", s.IniPath);
    TextSinkOf settingLine([&](const char* text) { Say(out, "  %s\n", text); });
    ListSettings(settingLine);

    Say(out, "Problems:\n");
    TextSinkOf problemLine([&](const char* text) { Say(out, "  %s\n", text); });
    const int problems = CheckSettings(true, problemLine);
    if (problems == 0) Say(out, "  none\n");
    char hold[2 * kSettingsHoldSize];
    if (ComposeSettingsHold(hold, sizeof hold)) Say(out, "%s\n", hold);

    char description[kDescriptionSize];
    if (ComposeDescription(description, sizeof description))
        Say(out, "Schedule: %s\n", description);
    else
        Say(out, "Schedule: none (the trigger, the kind or the day is outside its table)\n");

    // The next windows in local time, the one open now included.
    using namespace std::chrono;
    LocalTime now;
    os.clock.GetLocalTime(now);
    const sys_days today = year{now.year} / month{now.month} / day{now.day};
    const int32_t timeNow = now.hour * 100 + now.minute;
    const int32_t start = s.ShutdownTime;
    const int32_t end = s.ShutdownEndTime;
    Say(out, "Next shutdown windows (local time):\n");
    int shown = 0;
    for (int offset = 0; offset < kDaysSearched && shown < kWindowsShown; ++offset) {
        const sys_days date = today + days{offset};
        const year_month_day ymd{date};
        const unsigned dayOfWeek = weekday{date}.c_encoding();
        if (!DaySelected(s, static_cast<unsigned>(ymd.day()), dayOfWeek)) continue;
        const bool openNow = offset == 0 && DaySelected(s, now.day, now.dayOfWeek) &&
                             InTimeRange(timeNow, start, end) && timeNow >= start;
        if (offset == 0 && timeNow >= start && !openNow) continue;  // today's has passed
        Say(out, "  %04d-%02u-%02u %s %02d:%02d-%02d:%02d%s%s\n", static_cast<int>(ymd.year()),
            static_cast<unsigned>(ymd.month()), static_cast<unsigned>(ymd.day()),
            kWeekdayNames[dayOfWeek], start / 100, start % 100, end / 100, end % 100,
            end < start    ? " (ends the next day)"
            : end == start ? " (all day)"
                           : "",
            openNow ? " (open now)" : "");
        ++shown;
    }
    if (shown == 0) Say(out, "  none: no day matches ShutdownDay=%d\n", s.ShutdownDay);

    if (status != kErrorSuccess) return 2;
    return problems > 0 ? 1 : 0;
}
