// Win32Console: standard output and standard error, in text mode; the console's control events
// (SetConsoleCtrlHandler) as a direct run's stop requests.
#pragma once

#include "platform/console.h"

class Win32Console : public Console {
public:
    void WriteOut(const char* text) override;
    void WriteErr(const char* text) override;
    void CatchStopRequests(void (*onStop)()) override;
    void StopRequestsServed() override;
};
