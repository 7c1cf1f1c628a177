// EventLog: informational entries (RegisterEventSourceA, ReportEventA, DeregisterEventSource).
// On Linux: syslog with the identifier given as source, informational priority.
#pragma once

#include "platform/types.h"

constexpr uint16_t kEventLogWarningType = 2;
constexpr uint16_t kEventLogInformationType = 4;

class EventLog {
public:
    virtual ~EventLog() = default;
    // RegisterEventSourceA(local computer, source): a handle, 0 on failure.
    virtual Handle RegisterSource(const char* source) = 0;
    // ReportEventA(handle, type, category 0, event id 0, no SID, one string, no data).
    virtual bool Report(Handle source, uint16_t type, const char* text) = 0;
    // DeregisterEventSource.
    virtual void Deregister(Handle source) = 0;
    // One diagnostic log line with its level (1 debug, 2 information, 3 warning, 4 error), for a
    // service manager that keeps a journal of its services (systemd: the journal, the level as
    // the priority). Called only while the process runs as a service; nothing on Windows.
    virtual void WriteJournal(int32_t /*level*/, const char* /*line*/) {}
};
