// LinuxRuntime: The Linux implementation. PLACEHOLDER: every call answers as if nothing were there.
#pragma once

#include "platform/runtime.h"

class LinuxRuntime : public Runtime {
public:
    // Records the process's arguments; the command line is them joined by single blanks.
    void SetArguments(int, char**) {}
    uint32_t GetModuleFileName(char*, uint32_t) override { return 0; }
    uint32_t GetCurrentDirectory(char*, uint32_t) override { return 0; }
    const char* GetCommandLine() override { return nullptr; }
    uint32_t GetCurrentProcessId() override { return 0; }
    uint32_t GetCurrentThreadId() override { return 0; }
    char PathSeparator() override { return 0; }
};
