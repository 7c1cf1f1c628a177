// TrafficKBps and CpuPercent as written: a whole number from 1 up to the key's limit, nothing
// else on the line. Anything else turns the probe off, and the check holds the service, since
// the probe that the file asked for does not look.
#pragma once

#include <cstdint>

struct LoadKey {
    const char* name;
    int32_t max;
};

extern const LoadKey kTrafficKey;  // TrafficKBps, 1 to kMaxTrafficKBps
extern const LoadKey kCpuKey;      // CpuPercent, 1 to kMaxCpuPercent

// The value of `raw` for `key`; false when it is no whole number from 1 to key.max.
bool ParseLoadValue(const char* raw, const LoadKey& key, int32_t& value);
