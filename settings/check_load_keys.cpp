// The check of TrafficKBps and CpuPercent: a value that is not read holds the service, and a
// probe whose counters cannot be read is named, since every look of it then counts as use.
#include "service/service_module.h"
#include "settings/load_keys.h"
#include "settings/settings_lines.h"
#include "settings/settings_problems.h"

namespace {

constexpr uint32_t kLoadValueRow = 1063;
constexpr uint32_t kLoadUnreadableRow = 1064;
constexpr int kLoadRawSize = 64;

}  // namespace

void ServiceModule::CheckLoadKeys(SettingsLines& lines, SettingsProblems& problems) {
    char format[kProblemSize];
    for (const LoadKey* key : {&kTrafficKey, &kCpuKey}) {
        if (!os.profile.HasKey(kSettingsSection, key->name, settings.IniPath)) continue;
        char raw[kLoadRawSize];
        os.profile.GetString(kSettingsSection, key->name, "", raw, sizeof raw, settings.IniPath);
        int32_t value = 0;
        if (ParseLoadValue(raw, *key, value)) continue;
        os.strings.LoadString(os.instance, kLoadValueRow, format, sizeof format);
        problems.HoldAt(lines.KeyLine(key->name), format, key->name, raw, key->max);
    }
    // The counters as the service would read them.
    InterfaceBytes interfaces[kLoadInterfaces];
    uint32_t count = 0;
    ProcessorTimes times;
    LoadCounters& counters = os.loadCounters;
    const auto unreadable = [&](const char* name) {
        os.strings.LoadString(os.instance, kLoadUnreadableRow, format, sizeof format);
        problems.SayAt(lines.KeyLine(name), format, name, counters.LastError());
    };
    if (settings.TrafficKBps != kLoadKeyOff &&
        !counters.ReadInterfaces(interfaces, kLoadInterfaces, count))
        unreadable(kTrafficKey.name);
    if (settings.CpuPercent != kLoadKeyOff && !counters.ReadProcessorTimes(times))
        unreadable(kCpuKey.name);
}
