// LinuxProcesses: the process list over /proc. A process handle is an open directory of
// /proc/<pid> (so a reused pid cannot slip in between the calls); its first module is its
// executable, whose base name is the last component of the /proc/<pid>/exe link. A process
// whose link cannot be read (a kernel thread, another user's process) has no module list.
// Used by one thread at a time: the last module read is kept for its base-name query.
#pragma once

#include "platform/processes.h"

class LinuxProcesses : public Processes {
public:
    bool EnumProcesses(uint32_t* ids, uint32_t capacityBytes, uint32_t& bytesReturned) override;
    Handle OpenProcess(uint32_t access, uint32_t processId) override;
    bool FirstModule(Handle process, Handle& firstModule) override;
    uint32_t GetModuleBaseName(Handle process, Handle module, char* name, uint32_t size) override;
    void CloseHandle(Handle process) override;
    uint32_t LastError() override { return lastError_; }

private:
    static constexpr Handle kExecutableModule = 1;
    // Reads the exe link of `process` into exePath_; false with lastError_ set.
    bool ReadExecutable(Handle process);

    uint32_t lastError_ = 0;
    Handle exeOf_ = 0;  // the process whose link exePath_ holds, 0 for none
    char exePath_[4096] = {};
};
