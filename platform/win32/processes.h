// Win32Processes: the machine's process list through PSAPI (EnumProcesses, OpenProcess,
// EnumProcessModules, GetModuleBaseNameA, CloseHandle), and a process's arguments from its
// command line, which the system gives from Windows 8.1 on (NtQueryInformationProcess with
// ProcessCommandLineInformation); where it does not, a process has no arguments to show.
// Windows keeps no command name besides the image's. Used by one thread at a time.
#pragma once

#include <vector>

#include "platform/processes.h"

class Win32Processes : public Processes {
public:
    bool EnumProcesses(uint32_t* ids, uint32_t capacityBytes, uint32_t& bytesReturned) override;
    Handle OpenProcess(uint32_t access, uint32_t processId) override;
    bool FirstModule(Handle process, Handle& firstModule) override;
    uint32_t GetModuleBaseName(Handle process, Handle module, char* name, uint32_t size) override;
    uint32_t GetCommandName(Handle, char*, uint32_t) override { return 0; }
    uint32_t GetArguments(Handle process, char* buffer, uint32_t size) override;
    void CloseHandle(Handle process) override;
    uint32_t LastError() override;

private:
    // The command line of `process` in UTF-16, with its length in characters; nullptr when the
    // system does not give it.
    const wchar_t* CommandLine(Handle process, uint32_t& length);

    // Grown to the longest command line met and kept, so that a scan allocates only then.
    std::vector<unsigned char> query_;
    std::vector<wchar_t> argument_;
};
