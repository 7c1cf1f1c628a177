// LinuxEventLog: syslog, one informational message per entry under the source as identifier.
#pragma once

#include <mutex>

#include "platform/event_log.h"

class LinuxEventLog : public EventLog {
public:
    // A handle naming a copy of the source; 0 when the name is empty, too long or every slot is
    // taken.
    Handle RegisterSource(const char* source) override;
    // syslog(LOG_DAEMON | LOG_INFO) with the source as identifier; the text is passed as data,
    // never as a format.
    bool Report(Handle source, uint16_t type, const char* text) override;
    void Deregister(Handle source) override;
    // One datagram of the journal's native protocol to /run/systemd/journal/socket (or the
    // socket named by $VESPERA_JOURNAL_SOCKET): PRIORITY= err, warning, info or debug for the
    // levels 4 to 1, SYSLOG_IDENTIFIER=Vespera, MESSAGE= the line without its line end.
    void WriteJournal(int32_t level, const char* line) override;
    // syslog takes any identifier: there is nothing to register.
    uint32_t InstallSource(const char*) override { return 0; }
    uint32_t RemoveSource(const char*) override { return 0; }

private:
    static constexpr int kSlots = 4;
    static constexpr int kSourceSize = 64;
    std::mutex lock_;  // syslog's identifier is process-wide: one entry at a time
    char sources_[kSlots][kSourceSize] = {};
};
