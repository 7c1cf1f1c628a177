// LinuxConsole: standard output and standard error, flushed after every text; the stop signals
// of a direct run, taken by a thread of their own with sigwait.
#pragma once

#include "platform/console.h"

class LinuxConsole : public Console {
public:
    void WriteOut(const char* text) override;
    void WriteErr(const char* text) override;
    void CatchStopRequests(void (*onStop)()) override;
    // A signal waits for no answer: nothing holds the process for its tear-down.
    void StopRequestsServed() override {}
};
