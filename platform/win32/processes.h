// Win32Processes: the machine's process list through PSAPI (EnumProcesses, OpenProcess,
// EnumProcessModules, GetModuleBaseNameA, CloseHandle).
#pragma once

#include "platform/processes.h"

class Win32Processes : public Processes {
public:
    bool EnumProcesses(uint32_t* ids, uint32_t capacityBytes, uint32_t& bytesReturned) override;
    Handle OpenProcess(uint32_t access, uint32_t processId) override;
    bool FirstModule(Handle process, Handle& firstModule) override;
    uint32_t GetModuleBaseName(Handle process, Handle module, char* name, uint32_t size) override;
    void CloseHandle(Handle process) override;
    uint32_t LastError() override;
};
