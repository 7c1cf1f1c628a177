// FakeConsole: standard output and standard error, captured.
#pragma once

#include <string>

#include "platform/console.h"

class FakeConsole : public Console {
public:
    void WriteOut(const char* text) override { out += text; }
    void WriteErr(const char* text) override { err += text; }
    void CatchStopRequests(void (*handler)()) override { onStop = handler; }
    // No scripted stop request waits for the tear-down.
    void StopRequestsServed() override {}
    void (*onStop)() = nullptr;  // what a stop request would call
    std::string out;
    std::string err;
};
