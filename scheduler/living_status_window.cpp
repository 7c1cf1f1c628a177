// The living status while the shutdown window is open and the scheduler waits in standby: the
// window with its start and end, the start-up guard while it lasts (a service started inside
// the window looks only after ShudownRange steps), and the step at which it will act, which may
// come within minutes, inside this window, or in a later one.
#include <cstdio>

#include "service/service_module.h"

namespace {

constexpr uint32_t kOpenWindowRow = 1122;
constexpr uint32_t kGuardRow = 1123;
constexpr uint32_t kSpanRow = 1124;
constexpr uint32_t kAllDayRow = 1125;
constexpr uint32_t kAllDayUntilRow = 1126;
constexpr uint32_t kOpenWindowNoStepRow = 1127;
constexpr int kPartSize = 96;
constexpr int kFormatSize = 256;
constexpr int kDaysAhead = 400;  // as far as the standby status looks for the next window

}  // namespace

bool ServiceModule::ComposeOpenWindowStatus(char* text, size_t size) {
    WindowSpan span;
    if (NextWindows(settings, windowSteps, os.clock, &span, 1, 2) != 1 || !span.openNow)
        return false;
    char format[kFormatSize];
    char window[kPartSize];
    const LocalTime& a = span.from;
    const LocalTime& b = span.until;
    if (span.endless) {
        os.strings.LoadString(os.instance, kAllDayRow, window, sizeof window);
    } else if (IsAllDayRange(settings.ShudownRange)) {
        os.strings.LoadString(os.instance, kAllDayUntilRow, format, sizeof format);
        std::snprintf(window, sizeof window, format, b.month, b.day, b.hour, b.minute);
    } else {
        os.strings.LoadString(os.instance, kSpanRow, format, sizeof format);
        std::snprintf(window, sizeof window, format, a.hour, a.minute, b.hour, b.minute);
    }
    char guard[kPartSize] = {};
    const uint32_t range = static_cast<uint32_t>(settings.ShudownRange);
    if (lapMinutes < range) {
        os.strings.LoadString(os.instance, kGuardRow, format, sizeof format);
        std::snprintf(guard, sizeof guard, format, lapMinutes, range);
    }
    LocalTime at;
    if (!NextActingStep(settings, windowSteps, os.clock, lapMinutes, kDaysAhead, at)) {
        os.strings.LoadString(os.instance, kOpenWindowNoStepRow, format, sizeof format);
        std::snprintf(text, size, format, window, guard);
        return true;
    }
    os.strings.LoadString(os.instance, kOpenWindowRow, format, sizeof format);
    std::snprintf(text, size, format, window, guard, KindText(settings.ShutdownKind), at.year,
                  at.month, at.day, DayName[2 + at.dayOfWeek % 7], at.hour, at.minute);
    return true;
}
