// The keys of the settings file that the reader knows, and how near another name comes to them.
#include "settings/known_keys.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "settings/settings.h"
#include "text/ascii_case.h"

// Matches names against the tables of setting names, ignoring ASCII case. ForEachKnownKey walks
// the tables and builds the slot keys as it goes; IsKnownKey and NearestKnownKey both run on that
// walk, so a key left out of it is missed by both. SlotBeyond and SlotWithin judge the number that
// SlotNumber takes off a slot name, while IsSlotName looks at the prefix alone. No state is kept
// between calls.
const IntegerKey kIntegerKeys[] = {
    {"Logging", 0},      {"ShutdownDay", 0},      {"ShutdownTime", 0},  {"ShudownRange", 3},
    {"ShutdownKind", 2}, {"ShutdownTrigger", 1},  {"StartTime", 800},   {"CheckCycle", 5},
    {"WaitTime", 20},    {"SocketTimeout", 1000}, {"NoticeMinutes", 0}, {"WakeTime", -1},
    {"LinkProbe", 0},
    {"UserIdleMinutes", 0},
};
// Counted here because the header declares the array without its bound, so sizeof works only where
// the initializer is seen.
const int kIntegerKeyCount = static_cast<int>(sizeof kIntegerKeys / sizeof kIntegerKeys[0]);
const char kDaysKey[] = "ShutdownDays";
const char kMetricsFileKey[] = "MetricsFile";
const char kRangeSpelling[] = "ShutdownRange";
const SlotList kSlotLists[] = {
    {"HostName", kHostSlots},
    {"ProcName", kProcSlots},
    {"ListenPort", kPortSlots},  // the port probe's ports
};
const int kSlotListCount = static_cast<int>(sizeof kSlotLists / sizeof kSlotLists[0]);
const char* const kLoadKeys[] = {"TrafficKBps", "CpuPercent"};

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// Calls visit(name) for every key that the reader knows, in the order of the file's table.
template <typename Visit>
void ForEachKnownKey(Visit visit) {
    for (int i = 0; i < kIntegerKeyCount; ++i) visit(kIntegerKeys[i].name);
    visit(kRangeSpelling);
    visit(kDaysKey);
    for (const char* key : kLoadKeys) visit(key);
    visit(kMetricsFileKey);
    for (const SlotList& list : kSlotLists) {
        for (int index = 0; index < list.slots; ++index) {
            char name[16];
            // Two digits at least, so slot 7 of HostName is visited as "HostName07".
            std::snprintf(name, sizeof name, "%s%02d", list.prefix, index);
            visit(name);
        }
    }
}

// The slot number after a list's prefix, -1 when the name is not the prefix and digits.
long SlotNumber(const char* name, const SlotList& list) {
    const size_t length = std::strlen(list.prefix);
    // A bare prefix has to stop here: the digit loop would read nothing and return slot 0.
    if (std::strlen(name) <= length) return -1;
    for (size_t i = 0; i < length; ++i) {
        if (LowerAscii(name[i]) != LowerAscii(list.prefix[i])) return -1;
    }
    long number = 0;
    const char* p = name + length;
    // Stopping once the number passes 1000 keeps a long run of digits from overflowing; digits
    // left over then give -1, as letters do.
    for (; IsDigit(*p) && number <= 1000; ++p) number = number * 10 + (*p - '0');
    return *p == '\0' ? number : -1;
}

}  // namespace

bool EqualIgnoringCase(const char* a, const char* b) {
    return EqualIgnoringAsciiCase(a, std::strlen(a), b);
}

bool IsKnownKey(const char* name) {
    bool known = false;
    // The walk has no early exit, so a match is carried along or the next key would erase it.
    ForEachKnownKey([&](const char* key) { known = known || EqualIgnoringCase(name, key); });
    return known;
}

int KeyDistance(const char* a, const char* b) {
    constexpr size_t kMax = 63;
    const size_t la = std::min(std::strlen(a), kMax);
    const size_t lb = std::min(std::strlen(b), kMax);
    // One row of the edit table is enough: before row i is written, row[j] still holds the
    // distance from the first i-1 characters of a to the first j of b.
    int row[kMax + 1];
    for (size_t j = 0; j <= lb; ++j) row[j] = static_cast<int>(j);
    for (size_t i = 1; i <= la; ++i) {
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (size_t j = 1; j <= lb; ++j) {
            const int above = row[j];
            const int change = diagonal + (LowerAscii(a[i - 1]) == LowerAscii(b[j - 1]) ? 0 : 1);
            row[j] = std::min(std::min(above + 1, row[j - 1] + 1), change);
            // The old value is kept for the next column, where it is the upper-left neighbour.
            diagonal = above;
        }
    }
    return row[lb];
}

void NearestKnownKey(const char* name, char* out, size_t size) {
    int best = -1;
    ForEachKnownKey([&](const char* key) {
        const int distance = KeyDistance(name, key);
        // Only a strictly smaller distance replaces the best: "ShutownRange" is 1 from both
        // "ShudownRange" and "ShutdownRange", and the former, visited first, stays.
        if (best >= 0 && distance >= best) return;
        best = distance;
        std::snprintf(out, size, "%s", key);
    });
}

const SlotList* SlotBeyond(const char* name) {
    for (const SlotList& list : kSlotLists) {
        if (SlotNumber(name, list) >= list.slots) return &list;
    }
    return nullptr;
}

const SlotList* SlotWithin(const char* name) {
    for (const SlotList& list : kSlotLists) {
        const long number = SlotNumber(name, list);
        // Exactly two digits are required, so "HostName7" and "HostName007" are refused though
        // both give 7.
        if (number >= 0 && number < list.slots && std::strlen(name) == std::strlen(list.prefix) + 2)
            return &list;
    }
    return nullptr;
}

bool IsSlotName(const char* name) {
    for (const SlotList& list : kSlotLists) {
        const size_t length = std::strlen(list.prefix);
        if (std::strlen(name) < length) continue;
        bool same = true;
        for (size_t i = 0; i < length && same; ++i)
            same = LowerAscii(name[i]) == LowerAscii(list.prefix[i]);
        if (same) return true;
    }
    return false;
}
