// What the running service read: a service run records its process id and a fingerprint of its
// settings (the settings lines as the log shows them, and the hold) under its registry key, at
// its start and at each reload, and takes the record back at its end. `-Check` reads the file
// afresh and compares: an edit that was neither reloaded nor restarted is named.
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>

#include "service/service_module.h"

namespace {

constexpr char kRunningSettingsValue[] = "RunningSettings";
constexpr int kRecordSize = 64;
// "The running service (process %u) reads these settings."
constexpr uint32_t kRunningSameRow = 1120;
// "The running service (process %u) read other settings: ..."
constexpr uint32_t kRunningDifferRow = 1121;
constexpr int kRowSize = 256;

// FNV-1a, 64 bits: a change of any byte changes it.
uint64_t Fnv1a(const std::string& text) {
    uint64_t hash = 14695981039346656037ull;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ull;
    }
    return hash;
}

// The service's own key, SYSTEM\CurrentControlSet\Services\Vespera, opened with `access`.
bool OpenServiceKey(Registry& registry, RegKey& service, uint32_t access) {
    RegKey system, control, services;
    if (registry.Open(system, RegRoot::LocalMachine, "SYSTEM", kKeyRead) != 0) return false;
    if (registry.Open(control, system, "CurrentControlSet", kKeyRead) != 0) return false;
    if (registry.Open(services, control, "Services", kKeyRead) != 0) return false;
    return registry.Open(service, services, "Vespera", access) == 0;
}

// True when process `id` still runs this program (its image or command name is our own base
// name): a record left by a run that was killed names a process that has ended.
bool RunsThisProgram(ServiceModule& m, uint32_t id) {
    char own[kPathSize];
    if (m.os.runtime.GetModuleFileName(own, sizeof own) == 0) return false;
    const char* slash = std::strrchr(own, m.os.runtime.PathSeparator());
    const char* base = slash != nullptr ? slash + 1 : own;
    ProcessNames names;
    if (m.os.processes.ReadNames(id, names) != ProcessRead::Read) return false;
    return std::strcmp(names.image, base) == 0 || std::strncmp(names.command, base, 15) == 0;
}

}  // namespace

void ServiceModule::ComposeSettingsFingerprint(char* text, size_t size) {
    std::string read;
    TextSinkOf line([&](const char* setting) {
        read += setting;
        read += '\n';
    });
    ListSettings(line);
    read += "hold:";
    read += settingsHold;
    std::snprintf(text, size, "%016" PRIx64, Fnv1a(read));
}

void ServiceModule::RecordRunningSettings() {
    if (!runningAsService) return;
    RegKey service;
    if (!OpenServiceKey(os.registry, service, kKeyWrite)) return;
    char fingerprint[32];
    ComposeSettingsFingerprint(fingerprint, sizeof fingerprint);
    char record[kRecordSize];
    const int length = std::snprintf(record, sizeof record, "%u %s",
                                     os.runtime.GetCurrentProcessId(), fingerprint);
    if (length > 0 && length < static_cast<int>(sizeof record))
        os.registry.SetString(service, kRunningSettingsValue, record,
                              static_cast<uint32_t>(length + 1));
}

void ServiceModule::ForgetRunningSettings() {
    if (!runningAsService) return;
    RegKey service;
    if (!OpenServiceKey(os.registry, service, kKeyWrite)) return;
    os.registry.DeleteValue(service, kRunningSettingsValue);
}

void ServiceModule::SayRunningSettings() {
    RegKey service;
    if (!OpenServiceKey(os.registry, service, kKeyRead)) return;
    char record[kRecordSize] = {};
    uint32_t size = sizeof record - 1;
    if (os.registry.QueryValue(service, kRunningSettingsValue, record, size) != 0) return;
    record[size < sizeof record ? size : sizeof record - 1] = '\0';
    unsigned id = 0;
    char recorded[32] = {};
    if (std::sscanf(record, "%u %31s", &id, recorded) != 2 || !RunsThisProgram(*this, id)) return;
    char fingerprint[32];
    ComposeSettingsFingerprint(fingerprint, sizeof fingerprint);
    const bool same = std::strcmp(fingerprint, recorded) == 0;
    char format[kRowSize];
    os.strings.LoadString(os.instance, same ? kRunningSameRow : kRunningDifferRow, format,
                          sizeof format);
    char text[kRowSize + 16];
    std::snprintf(text, sizeof text, format, id);
    os.console.WriteOut(text);
    os.console.WriteOut("\n");
}
