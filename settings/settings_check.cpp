// The check of the settings file: every way in which the file as read may not say what its writer
// meant, each named in one line. The values stay as they were read; the check only speaks.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "service/service_module.h"
#include "text/char_scan.h"

namespace {

constexpr int kProblemSize = 512;
constexpr uint32_t kKeyListSize = 8192;
constexpr uint32_t kRawSize = 256;
constexpr uint16_t kResolverVersion = 0x0202;

struct IntegerKey {
    const char* name;
    int32_t defaultValue;
};

// The integer keys, in the order in which they are read.
constexpr IntegerKey kIntegerKeys[] = {
    {"Logging", 0},      {"ShutdownDay", 0},      {"ShutdownTime", 0},  {"ShudownRange", 3},
    {"ShutdownKind", 2}, {"ShutdownTrigger", 1},  {"StartTime", 800},   {"CheckCycle", 5},
    {"WaitTime", 20},    {"SocketTimeout", 1000}, {"NoticeMinutes", 0}, {"WakeTime", -1},
};
constexpr char kDaysKey[] = "ShutdownDays";
constexpr char kRangeSpelling[] = "ShutdownRange";

struct SlotList {
    const char* prefix;
    int slots;
};
constexpr SlotList kSlotLists[] = {{"HostName", kHostSlots}, {"ProcName", kProcSlots}};

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringCase(const char* a, const char* b) {
    for (; *a != '\0' && *b != '\0'; ++a, ++b) {
        if (LowerAscii(*a) != LowerAscii(*b)) return false;
    }
    return *a == *b;
}

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Calls visit(name) for every key that the reader knows, in the order of the file's table.
template <typename Visit>
void ForEachKnownKey(Visit visit) {
    for (const IntegerKey& key : kIntegerKeys) visit(key.name);
    visit(kRangeSpelling);
    visit(kDaysKey);
    for (const SlotList& list : kSlotLists) {
        for (int index = 0; index < list.slots; ++index) {
            char name[16];
            std::snprintf(name, sizeof name, "%s%02d", list.prefix, index);
            visit(name);
        }
    }
}

bool IsKnownKey(const char* name) {
    bool known = false;
    ForEachKnownKey([&](const char* key) { known = known || EqualIgnoringCase(name, key); });
    return known;
}

// The edit distance of two names ignoring case; names are compared on their first 63 bytes.
int Distance(const char* a, const char* b) {
    constexpr size_t kMax = 63;
    const size_t la = std::min(std::strlen(a), kMax);
    const size_t lb = std::min(std::strlen(b), kMax);
    int row[kMax + 1];
    for (size_t j = 0; j <= lb; ++j) row[j] = static_cast<int>(j);
    for (size_t i = 1; i <= la; ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (size_t j = 1; j <= lb; ++j) {
            const int above = row[j];
            const int change = diagonal + (LowerAscii(a[i - 1]) == LowerAscii(b[j - 1]) ? 0 : 1);
            row[j] = std::min(std::min(above + 1, row[j - 1] + 1), change);
            diagonal = above;
        }
    }
    return row[lb];
}

// The known key nearest to `name`; the first in the table's order of those equally near.
void NearestKnownKey(const char* name, char* out, size_t size) {
    int best = -1;
    ForEachKnownKey([&](const char* key) {
        const int distance = Distance(name, key);
        if (best >= 0 && distance >= best) return;
        best = distance;
        std::snprintf(out, size, "%s", key);
    });
}

// A slot key beyond its list ("HostName60", "ProcName10"): its list, or nullptr.
const SlotList* SlotBeyond(const char* name) {
    for (const SlotList& list : kSlotLists) {
        const size_t length = std::strlen(list.prefix);
        char head[16];
        std::snprintf(head, sizeof head, "%.*s", static_cast<int>(length), name);
        if (!EqualIgnoringCase(head, list.prefix) || name[length] == '\0') continue;
        long number = 0;
        const char* p = name + length;
        for (; IsDigit(*p) && number <= 1000; ++p) number = number * 10 + (*p - '0');
        if (*p == '\0' && number >= list.slots) return &list;
    }
    return nullptr;
}

// Hands each problem to the sink and counts it.
class Problems {
public:
    Problems(TextSink& sink, const NarrowCharset& charset) : sink_(sink), charset_(charset) {}
    void Say(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        char text[kProblemSize];
        va_list args;
        va_start(args, format);
        const int length = std::vsnprintf(text, sizeof text, format, args);
        va_end(args);
        // A problem cut to the buffer keeps whole characters.
        if (length >= static_cast<int>(sizeof text)) text[BytesOfWholeChars(charset_, text)] = '\0';
        sink_.Put(text);
        ++count_;
    }
    int count() const { return count_; }

private:
    TextSink& sink_;
    NarrowCharset charset_;
    int count_ = 0;
};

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

}  // namespace

int ServiceModule::CheckSettings(bool resolveHosts, TextSink& sink) {
    const NarrowCharset charset = os.text.Charset();
    Problems problems(sink, charset);
    // The first 64 bytes of a text as a problem shows it ("%.*s"), on a character boundary.
    const auto shown = [&](const char* text) {
        return static_cast<int>(BytesWithin(charset, text, 64));
    };
    const Settings& s = settings;
    const char* path = s.IniPath;
    Profile& profile = os.profile;

    const uint32_t status = profile.FileStatus(path);
    if (status == kErrorFileNotFound) {
        problems.Say("No settings file %s: every setting takes its default", path);
        return problems.count();
    }
    if (status != kErrorSuccess) {
        problems.Say(
            "The settings file %s cannot be read (error %u): every setting takes its "
            "default",
            path, status);
        return problems.count();
    }
    if (!profile.HasSection(kSettingsSection, path)) {
        problems.Say("No [%s] section in %s: every setting takes its default", kSettingsSection,
                     path);
        return problems.count();
    }

    // Keys that the reader passes over.
    char names[kKeyListSize];
    profile.GetKeyNames(kSettingsSection, names, sizeof names, path);
    const bool ownRangeSpelling = profile.HasKey(kSettingsSection, "ShudownRange", path);
    for (const char* name = names; *name != '\0'; name += std::strlen(name) + 1) {
        if (EqualIgnoringCase(name, kRangeSpelling)) {
            if (ownRangeSpelling)
                problems.Say("%s is not read: ShudownRange is set as well, and counts",
                             kRangeSpelling);
            continue;
        }
        if (IsKnownKey(name)) continue;
        if (const SlotList* list = SlotBeyond(name)) {
            problems.Say("%.*s is not read: the slots run from %s00 to %s%02d", shown(name), name,
                         list->prefix, list->prefix, list->slots - 1);
            continue;
        }
        char nearest[16];
        NearestKnownKey(name, nearest, sizeof nearest);
        problems.Say("Unknown key %.*s is not read; the nearest known key is %s", shown(name), name,
                     nearest);
    }

    // Integers that do not read as written.
    for (const IntegerKey& key : kIntegerKeys) {
        const bool isRange = std::strcmp(key.name, "ShudownRange") == 0;
        const char* spelled = isRange && !ownRangeSpelling ? kRangeSpelling : key.name;
        if (!profile.HasKey(kSettingsSection, spelled, path)) continue;
        char raw[kRawSize];
        profile.GetString(kSettingsSection, spelled, "", raw, sizeof raw, path);
        // No number reads both 0 and 1: then the default was taken.
        const bool unread = profile.GetInt(kSettingsSection, spelled, 0, path) == 0 &&
                            profile.GetInt(kSettingsSection, spelled, 1, path) == 1;
        if (unread && raw[0] == '\0') {
            problems.Say("%s is empty: it reads as its default %d", spelled, key.defaultValue);
        } else if (unread && StartsWithNumber(raw)) {
            problems.Say("%s=%.*s is beyond the 32-bit range: it reads as its default %d", spelled,
                         shown(raw), raw, key.defaultValue);
        } else if (unread) {
            problems.Say("%s=%.*s is not a number: it reads as its default %d", spelled, shown(raw),
                         raw, key.defaultValue);
        } else if (*AfterNumber(raw) != '\0') {
            const int32_t value = profile.GetInt(kSettingsSection, spelled, 0, path);
            if (std::strchr(raw, ':') != nullptr)
                problems.Say(
                    "%s=%.*s is not HHMM: it reads as %04d; write the time without its "
                    "colon",
                    spelled, shown(raw), raw, value);
            else
                problems.Say("%s=%.*s: only the number %d is read, the rest is passed over",
                             spelled, shown(raw), raw, value);
        }
    }

    // Values outside what the scheduler and the description know.
    if (s.ShutdownDay < -7 || s.ShutdownDay > 31)
        problems.Say(
            "ShutdownDay=%d is outside -7 to 31: no day matches, and the machine is "
            "never shut down",
            s.ShutdownDay);
    const auto checkTime = [&](const char* name, int32_t time) {
        if (time < 0)
            problems.Say("%s=%d is not HHMM: a time of day is not negative", name, time);
        else if (time / 100 >= 24)
            problems.Say("%s=%04d is not HHMM: the hour %d is 24 or more", name, time, time / 100);
        else if (time % 100 >= 60)
            problems.Say("%s=%04d is not HHMM: the minutes %d are 60 or more", name, time,
                         time % 100);
    };
    checkTime("ShutdownTime", s.ShutdownTime);
    checkTime("StartTime", s.StartTime);
    if (s.WakeTime != kNoWakeTime) checkTime("WakeTime", s.WakeTime);
    if (IsClockTime(s.WakeTime) && !os.power.CanWakeFromPowerOff())
        problems.Say(
            "WakeTime=%04d has no effect: this system cannot be woken from power off by "
            "a program",
            s.WakeTime);
    if (s.ShutdownDaysUnreadable)
        problems.Say("ShutdownDays=%.*s is not a list of weekdays: no shutdown window opens",
                     shown(s.ShutdownDaysText), s.ShutdownDaysText);
    const int32_t notice = profile.GetInt(kSettingsSection, "NoticeMinutes", 0, path);
    if (notice != s.NoticeMinutes)
        problems.Say("NoticeMinutes=%d is outside 0 to %d: it is taken as %d", notice,
                     kMaxNoticeMinutes, s.NoticeMinutes);
    if (s.ShudownRange < 0)
        problems.Say(
            "ShudownRange=%d is negative: the window's length is counted in minutes from "
            "0",
            s.ShudownRange);
    if (s.ShutdownKind < KindRestart || s.ShutdownKind > KindForcePowerOff)
        problems.Say(
            "ShutdownKind=%d is outside 1 to 4: the machine is powered off, and the "
            "schedule has no description",
            s.ShutdownKind);
    if (s.ShutdownTrigger < TriggerTime || s.ShutdownTrigger > TriggerClientDepend)
        problems.Say("ShutdownTrigger=%d is outside 1 to 3: the schedule has no description",
                     s.ShutdownTrigger);
    if (static_cast<int32_t>(s.CheckCycle) < 0)
        problems.Say("CheckCycle=%d is negative: it is taken as %u minutes",
                     static_cast<int32_t>(s.CheckCycle), s.CheckCycle);
    if (static_cast<int32_t>(s.WaitTime) < 0)
        problems.Say("WaitTime=%d is negative: it is taken as %u minutes",
                     static_cast<int32_t>(s.WaitTime), s.WaitTime);
    if (s.SocketTimeout > 60000)
        problems.Say(
            "SocketTimeout=%d is beyond 60000: each silent host holds the probe that "
            "many milliseconds",
            s.SocketTimeout);

    // Texts: cut, or not a program's file name.
    for (const SlotList& list : kSlotLists) {
        for (int index = 0; index < list.slots; ++index) {
            char key[16];
            std::snprintf(key, sizeof key, "%s%02d", list.prefix, index);
            char raw[kRawSize];
            profile.GetString(kSettingsSection, key, "", raw, sizeof raw, path);
            if (!CutToChars(charset, raw, kNameChars)) continue;
            problems.Say("%s is longer than %d characters: only \"%s\" is read", key, kNameChars,
                         raw);
        }
    }
    for (int index = 0; index < kProcSlots; ++index) {
        const char* name = s.ProcName[index];
        const char* base = AfterLastOf(charset, name, "\\/:");
        if (base != name)
            problems.Say(
                "ProcName%02d=%s holds a directory: only a program's file name matches, "
                "as %s",
                index, name, base);
    }

    // Names that do not resolve never answer; a name server may take its time, so only on
    // request.
    if (resolveHosts) {
        const char* names[kHostSlots];
        int slots[kHostSlots];
        int count = 0;
        for (int index = 0; index < kHostSlots; ++index) {
            if (s.HostName[index][0] == '\0') continue;
            names[count] = s.HostName[index];
            slots[count++] = index;
        }
        HostAddresses results[kHostSlots];
        // A failed start-up shows as names that do not resolve; all are looked up at once.
        if (count > 0) os.icmp.Startup(kResolverVersion);
        if (count > 0 && os.icmp.ResolveHosts(names, count, results)) {
            for (int i = 0; i < count; ++i) {
                if (results[i].v4.family != 0 || results[i].v6.family != 0) continue;
                problems.Say("HostName%02d=%s does not resolve to an address: it never answers",
                             slots[i], names[i]);
            }
        }
    }
    return problems.count();
}
