// Win32EventLog: the local computer's event log. Each entry is event id 0 with the text as its
// one string; the executable's message table (id 0: "%1") lets the Event Viewer show that text.
#include "platform/win32/event_log.h"

#include "platform/win32/windows_api.h"

#include <cstdio>

namespace {

constexpr char kApplicationLog[] = "SYSTEM\\CurrentControlSet\\Services\\EventLog\\Application";
constexpr DWORD kTypesSupported = EVENTLOG_INFORMATION_TYPE;  // the only type written
constexpr DWORD kModulePathSize = MAX_PATH;
constexpr size_t kSourceNameSize = 256;

// Fills an opened source key for InstallSource: this executable as the file with the message text,
// then the types it writes. The first failing step's code is returned and ends the work.
LONG WriteSourceValues(HKEY key) {
    char path[kModulePathSize];
    const DWORD length = ::GetModuleFileNameA(nullptr, path, kModulePathSize);
    // GetModuleFileNameA gives 0 on failure and the full buffer size when the path was cut, so
    // with MAX_PATH at 260 the longest path accepted has 259 characters.
    if (length == 0 || length >= kModulePathSize) return ERROR_FILENAME_EXCED_RANGE;
    // The size counts the terminating null, which a registry string value is meant to include.
    LONG result = ::RegSetValueExA(key, "EventMessageFile", 0, REG_EXPAND_SZ,
                                   reinterpret_cast<const BYTE*>(path), length + 1);
    if (result != ERROR_SUCCESS) return result;
    const DWORD types = kTypesSupported;
    return ::RegSetValueExA(key, "TypesSupported", 0, REG_DWORD,
                            reinterpret_cast<const BYTE*>(&types), sizeof types);
}

}  // namespace

uint32_t Win32EventLog::InstallSource(const char* source) {
    // The sizeof counts the constant's own null, which pays for the added backslash; a source name
    // of 255 characters still fits, one of 256 gives ERROR_INVALID_NAME.
    char path[sizeof kApplicationLog + kSourceNameSize];
    const int length = std::snprintf(path, sizeof path, "%s\\%s", kApplicationLog, source);
    if (length < 0 || static_cast<size_t>(length) >= sizeof path) return ERROR_INVALID_NAME;
    HKEY key = nullptr;
    LONG result = ::RegCreateKeyExA(HKEY_LOCAL_MACHINE, path, 0, nullptr, REG_OPTION_NON_VOLATILE,
                                    KEY_SET_VALUE, nullptr, &key, nullptr);
    if (result != ERROR_SUCCESS) return static_cast<uint32_t>(result);
    result = WriteSourceValues(key);
    ::RegCloseKey(key);
    return static_cast<uint32_t>(result);
}

uint32_t Win32EventLog::RemoveSource(const char* source) {
    HKEY log = nullptr;
    LONG result = ::RegOpenKeyExA(HKEY_LOCAL_MACHINE, kApplicationLog, 0, KEY_WRITE | DELETE, &log);
    if (result != ERROR_SUCCESS) return static_cast<uint32_t>(result);
    // RegDeleteKeyA takes the key with its values but refuses one that has subkeys; a source that
    // was not installed comes back as an error code, not as success.
    result = ::RegDeleteKeyA(log, source);
    ::RegCloseKey(log);
    return static_cast<uint32_t>(result);
}

Handle Win32EventLog::RegisterSource(const char* source) {
    // The null server name means the local computer. A failed registration comes out as a zero
    // handle; one that succeeded is to be given back through Deregister.
    return reinterpret_cast<Handle>(::RegisterEventSourceA(nullptr, source));
}

// The type goes through unchanged, with category 0, no user SID and no raw data; the count of 1
// must match the strings array.
bool Win32EventLog::Report(Handle source, uint16_t type, const char* text) {
    const char* strings[1] = {text};
    return ::ReportEventA(reinterpret_cast<HANDLE>(source), type, 0, 0, nullptr, 1, 0, strings,
                          nullptr) != FALSE;
}

void Win32EventLog::Deregister(Handle source) {
    ::DeregisterEventSource(reinterpret_cast<HANDLE>(source));
}
