// Win32EventLog: the local computer's event log; no message file, the text is the one string.
#include "platform/win32/event_log.h"

#include "platform/win32/windows_api.h"

Handle Win32EventLog::RegisterSource(const char* source) {
    return reinterpret_cast<Handle>(::RegisterEventSourceA(nullptr, source));
}

bool Win32EventLog::Report(Handle source, uint16_t type, const char* text) {
    const char* strings[1] = {text};
    return ::ReportEventA(reinterpret_cast<HANDLE>(source), type, 0, 0, nullptr, 1, 0, strings,
                          nullptr) != FALSE;
}

void Win32EventLog::Deregister(Handle source) {
    ::DeregisterEventSource(reinterpret_cast<HANDLE>(source));
}
