// The check of the settings file: every way in which the file as read may not say what its writer
// meant, each named in one line. The values stay as they were read; the check only speaks.
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include <vector>

#include "service/service_module.h"
#include "settings/known_keys.h"
#include "settings/settings_lines.h"
#include "settings/settings_problems.h"

namespace {

constexpr uint32_t kKeyListSize = 8192;
constexpr uint32_t kKeyListLimit = 16u << 20;  // 16 MiB of names: a file far beyond any sound one
constexpr uint32_t kRawSize = 256;
constexpr uint16_t kResolverVersion = 0x0202;
constexpr uint32_t kMoreProblemsRow = 615;
constexpr uint32_t kNotRegularRow = 616;
constexpr uint32_t kLoggingQuietRow = 617;
constexpr uint32_t kLoggingEveryLineRow = 618;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Where the number of an integer's text ends: after its sign and digits.
const char* AfterNumber(const char* text) {
    const char* p = text;
    if (*p == '-' || *p == '+') ++p;
    while (IsDigit(*p)) ++p;
    return p;
}

bool StartsWithNumber(const char* text) {
    return IsDigit(text[0]) || ((text[0] == '-' || text[0] == '+') && IsDigit(text[1]));
}

// The names of the section's keys, each NUL-terminated, however many: the list grows until the
// names all fit.
void ReadKeyNames(Profile& profile, const char* path, std::vector<char>& names) {
    names.assign(kKeyListSize, '\0');
    for (;;) {
        const uint32_t size = static_cast<uint32_t>(names.size());
        const uint32_t used = profile.GetKeyNames(kSettingsSection, names.data(), size, path);
        if (used + kProfileKeep + 2 <= size || size >= kKeyListLimit) return;
        names.assign(size * 2, '\0');
    }
}

// What each part of the check reads and where it speaks: the file as the reader sees it, its
// lines, and the problems named so far.
struct FileCheck {
    ServiceModule& m;
    const Settings& s;
    Profile& profile;
    const char* path;
    NarrowCharset charset;
    SettingsLines& lines;
    SettingsProblems& problems;

    // The first 64 bytes of a text as a problem shows it ("%.*s"), on a character boundary.
    int Shown(const char* text) const { return static_cast<int>(BytesWithin(charset, text, 64)); }
};

// Whether the file can be read at all; false (and the reason named) when it cannot.
bool CheckFileStatus(FileCheck& c) {
    const uint32_t status = c.profile.FileStatus(c.path);
    if (status == kErrorFileNotFound) {
        c.problems.Say("No settings file %s: every setting takes its default", c.path);
        return false;
    }
    if (status == kProfileNotRegularFile) {
        char format[kProblemSize];
        c.m.os.strings.LoadString(c.m.os.instance, kNotRegularRow, format, sizeof format);
        c.problems.Hold(format, c.path);
        return false;
    }
    if (status != kErrorSuccess) {
        c.problems.Hold(
            "The settings file %s cannot be read (error %u): every setting takes its "
            "default",
            c.path, status);
        return false;
    }
    return true;
}

// Keys that the reader passes over. A key whose nearest known key is a slot of a list may be a
// listed program or client that is not looked for: the service holds.
void CheckKeyNames(FileCheck& c, bool ownRangeSpelling) {
    std::vector<char> keyNames;
    ReadKeyNames(c.profile, c.path, keyNames);
    for (const char* name = keyNames.data(); *name != '\0'; name += std::strlen(name) + 1) {
        const uint32_t line = c.lines.KeyLine(name);
        if (EqualIgnoringCase(name, kRangeSpelling)) {
            if (ownRangeSpelling)
                c.problems.SayAt(line, "%s is not read: ShudownRange is set as well, and counts",
                                 kRangeSpelling);
            continue;
        }
        if (IsKnownKey(name)) continue;
        if (const SlotList* list = SlotBeyond(name)) {
            c.problems.HoldAt(line, "%.*s is not read: the slots run from %s00 to %s%02d",
                              c.Shown(name), name, list->prefix, list->prefix, list->slots - 1);
            continue;
        }
        char nearest[16];
        NearestKnownKey(name, nearest, sizeof nearest);
        if (IsSlotName(nearest))
            c.problems.HoldAt(line, "Unknown key %.*s is not read; the nearest known key is %s",
                              c.Shown(name), name, nearest);
        else
            c.problems.SayAt(line, "Unknown key %.*s is not read; the nearest known key is %s",
                             c.Shown(name), name, nearest);
    }
}

// One integer key as written, named when it does not read as written.
void CheckIntegerText(FileCheck& c, const IntegerKey& key, const char* spelled) {
    Profile& profile = c.profile;
    const uint32_t line = c.lines.KeyLine(spelled);
    char raw[kRawSize];
    profile.GetString(kSettingsSection, spelled, "", raw, sizeof raw, c.path);
    // No number reads both 0 and 1: then the default was taken.
    const bool unread = profile.GetInt(kSettingsSection, spelled, 0, c.path) == 0 &&
                        profile.GetInt(kSettingsSection, spelled, 1, c.path) == 1;
    if (unread && raw[0] == '\0') {
        c.problems.SayAt(line, "%s is empty: it reads as its default %d", spelled,
                         key.defaultValue);
    } else if (unread && StartsWithNumber(raw)) {
        c.problems.SayAt(line, "%s=%.*s is beyond the 32-bit range: it reads as its default %d",
                         spelled, c.Shown(raw), raw, key.defaultValue);
    } else if (unread) {
        c.problems.SayAt(line, "%s=%.*s is not a number: it reads as its default %d", spelled,
                         c.Shown(raw), raw, key.defaultValue);
    } else if (*AfterNumber(raw) != '\0') {
        const int32_t value = profile.GetInt(kSettingsSection, spelled, 0, c.path);
        if (std::strchr(raw, ':') != nullptr)
            c.problems.SayAt(line,
                             "%s=%.*s is not HHMM: it reads as %04d; write the time without its "
                             "colon",
                             spelled, c.Shown(raw), raw, value);
        else
            c.problems.SayAt(line, "%s=%.*s: only the number %d is read, the rest is passed over",
                             spelled, c.Shown(raw), raw, value);
    }
}

// Integers that do not read as written; the range under the spelling that counts.
void CheckIntegerTexts(FileCheck& c, bool ownRangeSpelling) {
    for (int i = 0; i < kIntegerKeyCount; ++i) {
        const IntegerKey& key = kIntegerKeys[i];
        const bool isRange = std::strcmp(key.name, "ShudownRange") == 0;
        const char* spelled = isRange && !ownRangeSpelling ? kRangeSpelling : key.name;
        if (c.profile.HasKey(kSettingsSection, spelled, c.path)) CheckIntegerText(c, key, spelled);
    }
}

// A time of day that is no HHMM.
void CheckTime(FileCheck& c, const char* name, int32_t time) {
    const uint32_t line = c.lines.KeyLine(name);
    if (time < 0)
        c.problems.SayAt(line, "%s=%d is not HHMM: a time of day is not negative", name, time);
    else if (time / 100 >= 24)
        c.problems.SayAt(line, "%s=%04d is not HHMM: the hour %d is 24 or more", name, time,
                         time / 100);
    else if (time % 100 >= 60)
        c.problems.SayAt(line, "%s=%04d is not HHMM: the minutes %d are 60 or more", name, time,
                         time % 100);
}

// The times of day and the days: what the schedule's calendar cannot use.
void CheckScheduleValues(FileCheck& c) {
    const Settings& s = c.s;
    if (s.ShutdownDay < -7 || s.ShutdownDay > 31)
        c.problems.SayAt(c.lines.KeyLine("ShutdownDay"),
                         "ShutdownDay=%d is outside -7 to 31: no day matches, and the machine is "
                         "never shut down",
                         s.ShutdownDay);
    CheckTime(c, "ShutdownTime", s.ShutdownTime);
    CheckTime(c, "StartTime", s.StartTime);
    if (s.WakeTime != kNoWakeTime) CheckTime(c, "WakeTime", s.WakeTime);
    if (IsClockTime(s.WakeTime) && !c.m.os.power.CanWakeFromPowerOff())
        c.problems.SayAt(c.lines.KeyLine("WakeTime"),
                         "WakeTime=%04d has no effect: this system cannot be woken from power off "
                         "by a program",
                         s.WakeTime);
    if (s.ShutdownDaysUnreadable)
        c.problems.SayAt(c.lines.KeyLine("ShutdownDays"),
                         "ShutdownDays=%.*s is not a list of weekdays: no shutdown window opens",
                         c.Shown(s.ShutdownDaysText), s.ShutdownDaysText);
    const int32_t notice = c.profile.GetInt(kSettingsSection, "NoticeMinutes", 0, c.path);
    if (notice != s.NoticeMinutes)
        c.problems.SayAt(c.lines.KeyLine("NoticeMinutes"),
                         "NoticeMinutes=%d is outside 0 to %d: it is taken as %d", notice,
                         kMaxNoticeMinutes, s.NoticeMinutes);
    if (s.ShudownRange < 0)
        c.problems.SayAt(
            c.lines.KeyLine("ShudownRange"),
            "ShudownRange=%d is negative: the window's length is counted in minutes from "
            "0",
            s.ShudownRange);
}

// Values outside what the scheduler, the probes and the description know.
void CheckValues(FileCheck& c) {
    const Settings& s = c.s;
    if (s.Logging < 0 || s.Logging > 4) {
        char format[kProblemSize];
        c.m.os.strings.LoadString(c.m.os.instance,
                                  s.Logging < 0 ? kLoggingEveryLineRow : kLoggingQuietRow, format,
                                  sizeof format);
        c.problems.SayAt(c.lines.KeyLine("Logging"), format, s.Logging);
    }
    CheckScheduleValues(c);
    if (s.ShutdownKind < KindRestart || s.ShutdownKind > KindForcePowerOff)
        c.problems.SayAt(c.lines.KeyLine("ShutdownKind"),
                         "ShutdownKind=%d is outside 1 to 4: the machine is powered off, and the "
                         "schedule has no description",
                         s.ShutdownKind);
    if (s.ShutdownTrigger < TriggerTime || s.ShutdownTrigger > TriggerClientDepend)
        c.problems.SayAt(c.lines.KeyLine("ShutdownTrigger"),
                         "ShutdownTrigger=%d is outside 1 to 3: the schedule has no description",
                         s.ShutdownTrigger);
    if (static_cast<int32_t>(s.CheckCycle) < 0)
        c.problems.SayAt(c.lines.KeyLine("CheckCycle"),
                         "CheckCycle=%d is negative: it is taken as %u minutes",
                         static_cast<int32_t>(s.CheckCycle), s.CheckCycle);
    if (static_cast<int32_t>(s.WaitTime) < 0)
        c.problems.SayAt(c.lines.KeyLine("WaitTime"),
                         "WaitTime=%d is negative: it is taken as %u minutes",
                         static_cast<int32_t>(s.WaitTime), s.WaitTime);
    if (s.SocketTimeout > 60000)
        c.problems.SayAt(c.lines.KeyLine("SocketTimeout"),
                         "SocketTimeout=%d is beyond 60000: each silent host holds the probe that "
                         "many milliseconds",
                         s.SocketTimeout);
}

// Texts: cut, or not a program's file name.
void CheckNameTexts(FileCheck& c) {
    for (int l = 0; l < kSlotListCount; ++l) {
        const SlotList& list = kSlotLists[l];
        for (int index = 0; index < list.slots; ++index) {
            char key[16];
            std::snprintf(key, sizeof key, "%s%02d", list.prefix, index);
            char raw[kRawSize];
            c.profile.GetString(kSettingsSection, key, "", raw, sizeof raw, c.path);
            if (!CutToChars(c.charset, raw, kNameChars)) continue;
            c.problems.HoldAt(c.lines.KeyLine(key),
                              "%s is longer than %d characters: only \"%s\" is read", key,
                              kNameChars, raw);
        }
    }
    for (int index = 0; index < kProcSlots; ++index) {
        const char* name = c.s.ProcName[index];
        const char* base = AfterLastOf(c.charset, name, "\\/:");
        if (base != name)
            c.problems.SayAt(c.lines.SlotLine("ProcName", index),
                             "ProcName%02d=%s holds a directory: only a program's file name "
                             "matches, as %s",
                             index, name, base);
    }
}

// Names that do not resolve never answer; all are looked up at once.
void CheckHostNames(FileCheck& c) {
    const char* names[kHostSlots];
    int slots[kHostSlots];
    int count = 0;
    for (int index = 0; index < kHostSlots; ++index) {
        if (c.s.HostName[index][0] == '\0') continue;
        names[count] = c.s.HostName[index];
        slots[count++] = index;
    }
    if (count == 0) return;
    HostAddresses results[kHostSlots];
    // A failed start-up shows as names that do not resolve.
    c.m.os.icmp.Startup(kResolverVersion);
    if (!c.m.os.icmp.ResolveHosts(names, count, results)) return;
    for (int i = 0; i < count; ++i) {
        if (results[i].v4.family != 0 || results[i].v6.family != 0) continue;
        c.problems.SayAt(c.lines.SlotLine("HostName", slots[i]),
                         "HostName%02d=%s does not resolve to an address: it never answers",
                         slots[i], names[i]);
    }
}

}  // namespace

int ServiceModule::CheckSettings(bool resolveHosts, TextSink& sink) {
    settingsHold[0] = '\0';
    SettingsProblems problems(sink, settingsHold, sizeof settingsHold, os.text.Charset());
    CheckSettingsFile(resolveHosts, problems);
    char more[kProblemSize];
    os.strings.LoadString(os.instance, kMoreProblemsRow, more, sizeof more);
    problems.End(more);
    return problems.count();
}

void ServiceModule::CheckSettingsFile(bool resolveHosts, SettingsProblems& problems) {
    SettingsLines lines;
    FileCheck c{*this, settings, os.profile, settings.IniPath, os.text.Charset(), lines, problems};
    if (!CheckFileStatus(c)) return;
    // The lines that are not read as written, each named with its number.
    CheckSettingsLines(lines, problems);
    if (!os.profile.HasSection(kSettingsSection, c.path)) {
        problems.Say("No [%s] section in %s: every setting takes its default", kSettingsSection,
                     c.path);
        return;
    }
    const bool ownRangeSpelling = os.profile.HasKey(kSettingsSection, "ShudownRange", c.path);
    CheckKeyNames(c, ownRangeSpelling);
    CheckIntegerTexts(c, ownRangeSpelling);
    CheckValues(c);
    CheckLoadKeys(lines, problems);
    CheckMetricsFile(lines, problems);
    CheckLinkProbeKey(resolveHosts, lines, problems);
    CheckPortKeys(lines, problems);
    CheckSessionKeys(lines, problems);
    CheckNameTexts(c);
    // A name server may take its time, so host names are looked up only on request.
    if (resolveHosts) CheckHostNames(c);
}
