// Win32EventLog: informational entries of the event log (RegisterEventSourceA, ReportEventA,
// DeregisterEventSource).
#pragma once

#include "platform/event_log.h"

class Win32EventLog : public EventLog {
public:
    Handle RegisterSource(const char* source) override;
    bool Report(Handle source, uint16_t type, const char* text) override;
    void Deregister(Handle source) override;
    // The service manager of Windows keeps no journal of its services' lines: nothing.
    void WriteJournal(const JournalLine&) override {}
    uint32_t InstallSource(const char* source) override;
    uint32_t RemoveSource(const char* source) override;
};
