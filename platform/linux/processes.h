// LinuxProcesses: The Linux implementation. PLACEHOLDER: every call answers as if nothing were there.
#pragma once

#include "platform/processes.h"

class LinuxProcesses : public Processes {
public:
    bool EnumProcesses(uint32_t*, uint32_t, uint32_t&) override { return false; }
    Handle OpenProcess(uint32_t, uint32_t) override { return 0; }
    bool FirstModule(Handle, Handle&) override { return false; }
    uint32_t GetModuleBaseName(Handle, Handle, char*, uint32_t) override { return 0; }
    void CloseHandle(Handle) override { }
    uint32_t LastError() override { return 0; }
};
