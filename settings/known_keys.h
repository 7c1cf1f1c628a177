// The keys of the settings file that the reader knows, and the nearest of them to a name that it
// does not.
#pragma once

#include <cstddef>

#include <cstdint>

struct IntegerKey {
    const char* name;
    int32_t defaultValue;
};

// The integer keys, in the order in which they are read.
extern const IntegerKey kIntegerKeys[];
extern const int kIntegerKeyCount;
extern const char kDaysKey[];        // ShutdownDays
extern const char kRangeSpelling[];  // ShutdownRange, read when ShudownRange is absent
extern const char* const kLoadKeys[2];  // TrafficKBps, CpuPercent

// MetricsFile, the path of the metrics file.
extern const char kMetricsFileKey[];

struct SlotList {
    const char* prefix;
    int slots;
};

// The HostName, ProcName and ListenPort lists.
extern const SlotList kSlotLists[];
extern const int kSlotListCount;

// True when the two texts are equal ignoring ASCII case.
bool EqualIgnoringCase(const char* a, const char* b);
// True for a key that the reader reads (ignoring case).
bool IsKnownKey(const char* name);
// The known key nearest to `name`; the first in the table's order of those equally near.
void NearestKnownKey(const char* name, char* out, size_t size);
// The edit distance of two names ignoring case; names are compared on their first 63 bytes.
int KeyDistance(const char* a, const char* b);
// A slot key beyond its list ("HostName60", "ProcName10"): its list, or nullptr.
const SlotList* SlotBeyond(const char* name);
// A slot key within its list ("HostName07"): its list, or nullptr.
const SlotList* SlotWithin(const char* name);
// True when `name` is a key of one of the lists, or one beginning so.
bool IsSlotName(const char* name);
