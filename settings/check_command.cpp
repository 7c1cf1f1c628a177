// The check command: the settings file read as the service reads it, its problems, the schedule
// and the next shutdown windows, on standard output. It writes nothing and opens no log.
#include <cstdarg>
#include <cstdio>

#include "scheduler/calendar_date.h"
#include "service/service_module.h"

namespace {

constexpr int kWindowsShown = 3;
constexpr int kLineSize = 200;

// The texts of the window list.
constexpr uint32_t kDaysUnreadableRow = 650;
constexpr uint32_t kNegativeRangeRow = 651;
constexpr uint32_t kNoDayRow = 653;
constexpr uint32_t kNoStepRow = 654;
constexpr uint32_t kAllDayRow = 655;
constexpr uint32_t kEndlessRow = 656;
constexpr uint32_t kUntilRow = 657;
constexpr uint32_t kNextDayRow = 658;
constexpr uint32_t kOpenNowRow = 659;
constexpr uint32_t kAllDayProblemRow = 661;
constexpr uint32_t kSameDayRow = 662;

const char* const kWeekdayNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// Formats one text and writes it to standard output.
__attribute__((format(printf, 2, 3))) void Say(Console& console, const char* format, ...) {
    char text[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    console.WriteOut(text);
}

// A row of the string table, formatted, on a line of its own.
template <typename... Values>
void SayRow(ServiceModule& m, uint32_t row, Values... values) {
    char format[kLineSize];
    m.os.strings.LoadString(m.os.instance, row, format, sizeof format);
    char line[kLineSize];
    if constexpr (sizeof...(Values) == 0)
        std::snprintf(line, sizeof line, "%s", format);
    else
        std::snprintf(line, sizeof line, format, values...);
    Say(m.os.console, "  %s\n", line);
}

// A window length of 0 or of whole days opens the window all day: named, as it is seldom meant.
int CheckWindowLength(ServiceModule& m, TextSink& problems) {
    const int32_t range = m.settings.ShudownRange;
    if (!IsAllDayRange(range)) return 0;
    char format[kLineSize];
    char line[kLineSize];
    m.os.strings.LoadString(m.os.instance, kAllDayProblemRow, format, sizeof format);
    std::snprintf(line, sizeof line, format, range);
    problems.Put(line);
    return 1;
}

// One window: its first step's date and time, the time it closes (with its date when that is
// neither the same nor the next day), and what it is.
void ComposeWindowLine(ServiceModule& m, const WindowSpan& span, char* text, size_t size) {
    const LocalTime& a = span.from;
    const LocalTime& b = span.until;
    int used = std::snprintf(text, size, "%04d-%02d-%02d %s %02d:%02d", a.year, a.month, a.day,
                             kWeekdayNames[a.dayOfWeek % 7], a.hour, a.minute);
    char format[kLineSize];
    const auto append = [&](uint32_t row, auto... values) {
        m.os.strings.LoadString(m.os.instance, row, format, sizeof format);
        if (used < 0 || static_cast<size_t>(used) >= size) return;
        const size_t room = size - static_cast<size_t>(used);
        if constexpr (sizeof...(values) == 0)
            used += std::snprintf(text + used, room, "%s", format);
        else
            used += std::snprintf(text + used, room, format, values...);
    };
    const int64_t later = DaysBetween(a, b);
    if (span.endless)
        append(kEndlessRow);
    else if (later > 1 || later < 0)
        append(kUntilRow, b.year, b.month, b.day, kWeekdayNames[b.dayOfWeek % 7], b.hour, b.minute);
    else
        append(later == 1 ? kNextDayRow : kSameDayRow, b.hour, b.minute);
    if (IsAllDayRange(m.settings.ShudownRange)) append(kAllDayRow);
    if (span.openNow) append(kOpenNowRow);
}

// The next windows, as the scheduler's steps from now will find them, the one open now first.
void SayWindows(ServiceModule& m) {
    const Settings& s = m.settings;
    Say(m.os.console, "Next shutdown windows (local time):\n");
    WindowSpan spans[kWindowsShown];
    const int shown =
        NextWindows(s, WindowSteps{}, m.os.clock, spans, kWindowsShown, kWindowSearchDays);
    char text[kLineSize];
    for (int i = 0; i < shown; ++i) {
        ComposeWindowLine(m, spans[i], text, sizeof text);
        Say(m.os.console, "  %s\n", text);
    }
    if (shown > 0) return;
    switch (WindowBarOf(s)) {
    case WindowBar::DaysUnreadable: SayRow(m, kDaysUnreadableRow, s.ShutdownDaysText); break;
    case WindowBar::NegativeRange: SayRow(m, kNegativeRangeRow, s.ShudownRange); break;
    case WindowBar::NoDay: SayRow(m, kNoDayRow, s.ShutdownDay); break;
    case WindowBar::None: SayRow(m, kNoStepRow, kWindowSearchDays); break;
    }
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
    const int problems = CheckSettings(true, problemLine) + CheckWindowLength(*this, problemLine);
    if (problems == 0) Say(out, "  none\n");
    // One look for the listed programs: a look that cannot be made is named.
    char blind[kLivingStatusSize];
    CheckListedProcesses();
    if (ComposeProcessBlindNote(blind, sizeof blind)) Say(out, "Programs: %s\n", blind);
    // One look at the listed ports: a listing that cannot be made, or a connection that holds
    // the machine up now, is named.
    if (CheckListenPorts() && ComposePortNote(blind, sizeof blind)) Say(out, "Ports: %s\n", blind);
    char cannotPing[kLivingStatusSize];
    if (HostsCannotBePinged() && os.strings.LoadString(os.instance, kStringCheckCannotPing,
                                                       cannotPing, sizeof cannotPing) > 0)
        Say(out, "%s\n", cannotPing);
    char hold[2 * kSettingsHoldSize];
    if (ComposeSettingsHold(hold, sizeof hold)) Say(out, "%s\n", hold);
    SayRunningSettings();

    char description[kDescriptionSize];
    if (ComposeDescription(description, sizeof description))
        Say(out, "Schedule: %s\n", description);
    else
        Say(out, "Schedule: none (the trigger, the kind or the day is outside its table)\n");

    SayWindows(*this);

    if (status != kErrorSuccess) return 2;
    return problems > 0 ? 1 : 0;
}
