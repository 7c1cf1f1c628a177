// The schedule description: one sentence of day, time, trigger mode and kind, stored as the
// service's "Description" value and handed to the service manager's status line.
#include <cstdio>
#include <cstring>

#include "service/service_module.h"

namespace {

// The day text of `day`: every day, a weekday (-1 Sunday to -7 Saturday) or a day of the month.
// False when the day has no row in the day names.
bool ComposeDayText(const ServiceModule& m, int32_t day, char* out, int size) {
    if (day == 0) {
        std::snprintf(out, static_cast<size_t>(size), "%s", m.DayName[0]);
        return true;
    }
    if (day < 0 && day >= -7) {
        std::snprintf(out, static_cast<size_t>(size), "%s", m.DayName[2 + (-day - 1)]);
        return true;
    }
    if (day > 0 && day <= 31) {
        std::snprintf(out, static_cast<size_t>(size), m.DayName[1], day);
        return true;
    }
    return false;
}

// The day text of a weekday set: the working days as one word, every day as every day,
// otherwise the days' letters from Monday to Sunday.
void ComposeDaysText(const ServiceModule& m, WeekdaySet days, char* out, int size) {
    if (days == kMondayToFriday) {
        std::snprintf(out, static_cast<size_t>(size), "%s", m.WorkingDaysName);
        return;
    }
    if (days == kEveryWeekday) {
        std::snprintf(out, static_cast<size_t>(size), "%s", m.DayName[0]);
        return;
    }
    out[0] = '\0';
    for (int i = 1; i <= 7; ++i) {
        const int day = i % 7;
        if ((days & (1u << day)) == 0) continue;
        const size_t used = std::strlen(out);
        std::snprintf(out + used, static_cast<size_t>(size) - used, "%s", m.DayLetter[day]);
    }
}

// Stores the description under SYSTEM\CurrentControlSet\Services\Vespera, opened one key at a
// time; the first key that cannot be opened ends it. The holders close innermost first.
void StoreDescription(Registry& registry, const char* description) {
    RegKey system, control, services, service;
    if (registry.Open(system, RegRoot::LocalMachine, "SYSTEM", kKeyRead) != 0) return;
    if (registry.Open(control, system, "CurrentControlSet", kKeyRead) != 0) return;
    if (registry.Open(services, control, "Services", kKeyRead) != 0) return;
    if (registry.Open(service, services, "Vespera", kKeyWrite) != 0) return;
    const uint32_t length = static_cast<uint32_t>(std::strlen(description)) + 1;  // with its NUL
    registry.SetString(service, "Description", description, length);
}

}  // namespace

// False when the trigger, the kind or the day has no row in the tables, so that nothing outside
// them is read, and when ShutdownDays cannot be read, as no window opens then.
bool ServiceModule::ComposeDescription(char* out, int size) const {
    const Settings& s = settings;
    if (s.ShutdownTrigger < TriggerTime || s.ShutdownTrigger > TriggerClientDepend) return false;
    if (s.ShutdownKind < KindRestart || s.ShutdownKind > KindForcePowerOff) return false;
    char dayText[kDayListSize];                  // room for all seven letters of a weekday set
    if (s.ShutdownDaysUnreadable) return false;  // no day is taken for the one meant
    if (s.ShutdownDays != 0)
        ComposeDaysText(*this, s.ShutdownDays, dayText, sizeof dayText);
    else if (!ComposeDayText(*this, s.ShutdownDay, dayText, sizeof dayText))
        return false;
    std::snprintf(out, static_cast<size_t>(size), DescFormat[s.ShutdownTrigger - 1], dayText,
                  s.ShutdownTime / 100, s.ShutdownTime % 100, KindName[s.ShutdownKind - 1]);
    return true;
}

void ServiceModule::WriteDescription() {
    char description[kDescriptionSize];
    if (!ComposeDescription(description, sizeof description))
        return;  // no row for these settings: nothing is stored or shown
    StoreDescription(os.registry, description);
    os.dispatcher.PublishDescription(description);
}
