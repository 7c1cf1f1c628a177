// LinuxConsole: The Linux implementation. PLACEHOLDER: every call answers as if nothing were there.
#pragma once

#include "platform/console.h"

class LinuxConsole : public Console {
public:
    void WriteOut(const char*) override { }
    void WriteErr(const char*) override { }
};
