// LinuxEventLog: The Linux implementation. PLACEHOLDER: every call answers as if nothing were there.
#pragma once

#include "platform/event_log.h"

class LinuxEventLog : public EventLog {
public:
    Handle RegisterSource(const char*) override { return 0; }
    bool Report(Handle, uint16_t, const char*) override { return false; }
    void Deregister(Handle) override { }
};
