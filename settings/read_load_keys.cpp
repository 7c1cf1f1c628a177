// Reads TrafficKBps and CpuPercent; each shows in the settings lines only when the file gives
// it, so a file without them logs as it always did.
#include <cstdio>

#include "service/service_module.h"
#include "settings/load_keys.h"

// Turns two optional load limits into numbers from 1 to each key's maximum, or kLoadKeyOff.
// ReadLoadKeys parses the raw text through ParseLoadValue, and ListLoadKeys prints what was
// stored.
const LoadKey kTrafficKey = {"TrafficKBps", kMaxTrafficKBps};
const LoadKey kCpuKey = {"CpuPercent", kMaxCpuPercent};

namespace {

constexpr int kLoadRawSize = 64;

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

// Takes the whole text or nothing: blanks around the digits pass, but a sign, a unit or an empty
// text fails and leaves value untouched. For CpuPercent, " 42 " gives 42, while "42%", "0" and
// "100" are refused.
bool ParseLoadValue(const char* raw, const LoadKey& key, int32_t& value) {
    const char* p = raw;
    while (IsBlank(*p)) ++p;
    if (*p < '0' || *p > '9') return false;
    int64_t number = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        number = number * 10 + (*p - '0');
        // Tested after each digit, so a long run of digits is refused before number can overflow.
        if (number > key.max) return false;
    }
    while (IsBlank(*p)) ++p;
    if (*p != '\0' || number < 1) return false;
    value = static_cast<int32_t>(number);
    return true;
}

void ServiceModule::ReadLoadKeys() {
    const auto read = [&](const LoadKey& key) {
        if (!os.profile.HasKey(kSettingsSection, key.name, settings.IniPath)) return kLoadKeyOff;
        char raw[kLoadRawSize];
        os.profile.GetString(kSettingsSection, key.name, "", raw, sizeof raw, settings.IniPath);
        int32_t value = kLoadKeyOff;
        return ParseLoadValue(raw, key, value) ? value : kLoadKeyOff;
    };
    settings.TrafficKBps = read(kTrafficKey);
    settings.CpuPercent = read(kCpuKey);
}

// A value given but refused is stored as kLoadKeyOff too, so it is not listed either.
void ServiceModule::ListLoadKeys(TextSink& sink) const {
    char line[48];
    if (settings.TrafficKBps != kLoadKeyOff) {
        std::snprintf(line, sizeof line, "TrafficKBps=%d", settings.TrafficKBps);
        sink.Put(line);
    }
    if (settings.CpuPercent != kLoadKeyOff) {
        std::snprintf(line, sizeof line, "CpuPercent=%d", settings.CpuPercent);
        sink.Put(line);
    }
}
