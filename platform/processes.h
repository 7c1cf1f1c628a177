// Processes: the machine's process list (EnumProcesses, OpenProcess, EnumProcessModules,
// GetModuleBaseNameA, CloseHandle), and the names a process goes by besides its executable's:
// the kernel's command name and the arguments it was started with. On Linux over /proc: a
// process's first module is its executable, its base name that of /proc/<pid>/exe.
#pragma once

#include <algorithm>

#include "platform/types.h"

constexpr uint32_t kProcessQueryInformation = 0x0400;
constexpr uint32_t kProcessVmRead = 0x0010;

class Processes {
public:
    virtual ~Processes() = default;
    // EnumProcesses: fills `ids` (capacity `capacityBytes` bytes) with process ids and sets
    // `bytesReturned`; when the list fills the buffer exactly, more processes may exist.
    // False on failure, with LastError() telling why.
    virtual bool EnumProcesses(uint32_t* ids, uint32_t capacityBytes, uint32_t& bytesReturned) = 0;
    // EnumProcesses, with beside each id its identity: a number that no earlier or later
    // process with that id has (on Linux the inode of its /proc directory, which the kernel
    // makes anew for each process), 0 where the system gives none. Fills at most `capacity`
    // entries of each list and sets `count`; a full list may leave processes out, as above.
    virtual bool EnumProcessIdentities(uint32_t* ids, uint64_t* identities, uint32_t capacity,
                                       uint32_t& count) {
        uint32_t bytesReturned = 0;
        count = 0;
        if (!EnumProcesses(ids, capacity * static_cast<uint32_t>(sizeof(uint32_t)), bytesReturned))
            return false;
        count = std::min<uint32_t>(bytesReturned / sizeof(uint32_t), capacity);
        for (uint32_t i = 0; i < count; ++i) identities[i] = 0;
        return true;
    }
    // OpenProcess(access, FALSE, id): a handle, 0 when the process cannot be opened.
    virtual Handle OpenProcess(uint32_t access, uint32_t processId) = 0;
    // EnumProcessModules: true with the first module (the executable's) in `firstModule`.
    virtual bool FirstModule(Handle process, Handle& firstModule) = 0;
    // GetModuleBaseNameA: copies the module's file name into `name` and returns the number of
    // bytes copied, 0 on failure. A name that does not fit is cut to `size` bytes and may then
    // be left without its NUL, as GetModuleBaseNameA leaves it: the caller terminates it.
    virtual uint32_t GetModuleBaseName(Handle process, Handle module, char* name,
                                       uint32_t size) = 0;
    // The name the kernel keeps for the process besides its executable (Linux: its command
    // name, at most 15 characters, which a script run through its #! line has from the script),
    // cut to `size` - 1 bytes and terminated; returns its length, 0 when there is none (always
    // on Windows, which keeps no such name).
    virtual uint32_t GetCommandName(Handle process, char* name, uint32_t size) = 0;
    // The arguments the process was started with, argv[0] first, each followed by a NUL, as many
    // bytes as fit into `buffer`: the last argument may be cut and then has no NUL. Returns the
    // bytes written, 0 when the system does not give them (Windows before 8.1). An argument
    // that does not fit whole may also be left out.
    virtual uint32_t GetArguments(Handle process, char* buffer, uint32_t size) = 0;
    // CloseHandle.
    virtual void CloseHandle(Handle process) = 0;
    // GetLastError of the failed call before.
    virtual uint32_t LastError() = 0;
};
