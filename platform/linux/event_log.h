// LinuxEventLog: syslog, one informational message per entry under the source as identifier;
// the log's lines go to the journal over its native protocol.
#pragma once

#include <mutex>

#include "platform/event_log.h"

class LinuxEventLog : public EventLog {
public:
    ~LinuxEventLog() override;
    // A handle naming a copy of the source; 0 when the name is empty, too long or every slot is
    // taken.
    Handle RegisterSource(const char* source) override;
    // syslog(LOG_DAEMON | LOG_INFO) with the source as identifier; the text is passed as data,
    // never as a format.
    bool Report(Handle source, uint16_t type, const char* text) override;
    void Deregister(Handle source) override;
    // One datagram of the journal's native protocol to /run/systemd/journal/socket (or the
    // socket named by $VESPERA_JOURNAL_SOCKET): PRIORITY= err, warning, info or debug for the
    // levels 4 to 1, SYSLOG_IDENTIFIER=vespera, CODE_FILE=, CODE_LINE=, CODE_FUNC= when known,
    // MESSAGE= the message. The send waits while the journal's queue is full, up to
    // kJournalSendTimeoutMs; once a send has timed out, the lines that follow are sent without
    // waiting until one is taken again, so a journal that hangs costs the service one wait.
    void WriteJournal(const JournalLine& line) override;
    // syslog takes any identifier: there is nothing to register.
    uint32_t InstallSource(const char*) override { return 0; }
    uint32_t RemoveSource(const char*) override { return 0; }

    static constexpr int kJournalSendTimeoutMs = 1000;

private:
    static constexpr int kSlots = 4;
    static constexpr int kSourceSize = 64;
    std::mutex lock_;  // syslog's identifier is process-wide: one entry at a time
    char sources_[kSlots][kSourceSize] = {};
    std::mutex journalLock_;
    int journalSocket_ = -1;       // opened at the first line, with its send time-out
    bool journalStalled_ = false;  // the last send timed out: do not wait until one is taken
};
