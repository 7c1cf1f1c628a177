// LinuxProcesses: the process list over /proc. Opening a process reads its /proc/<pid>/exe link
// by path, the one system call that every process of a scan costs; a process whose link cannot
// be read (a kernel thread, a zombie, a process that has ended, another user's process) cannot
// be opened. The handle is the pid; its first module is its executable, whose base name is the
// last component of the link. The command name and the arguments are read from /proc/<pid>/comm
// and /proc/<pid>/cmdline by path when asked for. A pid reused between these calls shows the new
// process, which is a running program too. The paths are taken relative to /proc, which the
// enumeration opens and keeps open until the next one, sparing every lookup its first step.
// The enumeration gives each pid's identity for nothing: the inode number of its /proc entry,
// which getdents reports beside the name.
// Used by one thread at a time: the link of the process opened last is kept for its queries.
#pragma once

#include "platform/processes.h"

class LinuxProcesses : public Processes {
public:
    LinuxProcesses() = default;
    LinuxProcesses(const LinuxProcesses&) = delete;
    LinuxProcesses& operator=(const LinuxProcesses&) = delete;
    ~LinuxProcesses() override;

    bool EnumProcesses(uint32_t* ids, uint32_t capacityBytes, uint32_t& bytesReturned) override;
    bool EnumProcessIdentities(uint32_t* ids, uint64_t* identities, uint32_t capacity,
                               uint32_t& count) override;
    Handle OpenProcess(uint32_t access, uint32_t processId) override;
    bool FirstModule(Handle process, Handle& firstModule) override;
    uint32_t GetModuleBaseName(Handle process, Handle module, char* name, uint32_t size) override;
    uint32_t GetCommandName(Handle process, char* name, uint32_t size) override;
    uint32_t GetArguments(Handle process, char* buffer, uint32_t size) override;
    void CloseHandle(Handle process) override;
    uint32_t LastError() override { return lastError_; }

private:
    static constexpr Handle kExecutableModule = 1;
    // Lists the pids of /proc, with the inodes of their directories where `identities` is given.
    bool Enumerate(uint32_t* ids, uint64_t* identities, uint32_t capacity, uint32_t& count);
    // Reads the exe link of process `pid` into exePath_; false with lastError_ set.
    bool ReadExecutable(Handle pid);
    // The open /proc directory, opened here when no enumeration has opened it; -1 on failure.
    int ProcDir();
    // Reads up to `size` bytes of /proc/<pid>/<file> into `buffer`; the count, -1 on failure.
    long ReadProcFile(Handle pid, const char* file, char* buffer, uint32_t size);

    uint32_t lastError_ = 0;
    int procDir_ = -1;
    Handle exeOf_ = 0;  // the process whose link exePath_ holds, 0 for none
    char exePath_[4096] = {};
};
