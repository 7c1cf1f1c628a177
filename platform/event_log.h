// EventLog: informational entries (RegisterEventSourceA, ReportEventA, DeregisterEventSource),
// and the source's registration under the application log.
// On Linux: syslog with the identifier given as source, informational priority; a source needs
// no registration there.
#pragma once

#include "platform/types.h"

constexpr uint16_t kEventLogWarningType = 2;
constexpr uint16_t kEventLogInformationType = 4;

// A log line for the service manager's journal: its level, the message without the log's source
// prefix and line end, and where in the source it was written (file base name, line, function),
// each null or 0 when not known.
struct JournalLine {
    int32_t level = 0;
    const char* message = nullptr;
    const char* codeFile = nullptr;
    uint32_t codeLine = 0;
    const char* codeFunction = nullptr;
};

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
    // the priority, the place in the source as fields of their own). Called only while the
    // process runs as a service, for every line of the log whatever its threshold; nothing on
    // Windows.
    virtual void WriteJournal(const JournalLine& line) = 0;
    // Registers `source` with the application log (the key
    // HKLM\SYSTEM\CurrentControlSet\Services\EventLog\Application\<source>): the message file
    // is this executable, whose message table turns event id 0 into the entry's one string, and
    // informational entries are the types supported. 0 or a Win32 error code; nothing on Linux.
    virtual uint32_t InstallSource(const char* source) = 0;
    // Removes that registration; 0, or 2 when there was none. Nothing on Linux (0).
    virtual uint32_t RemoveSource(const char* source) = 0;
};
