// LinuxConsole: standard output and standard error, flushed after every text.
#pragma once

#include "platform/console.h"

class LinuxConsole : public Console {
public:
    void WriteOut(const char* text) override;
    void WriteErr(const char* text) override;
};
