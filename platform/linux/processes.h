// LinuxProcesses: the process list over /proc. The enumeration reads the numeric entries of /proc
// with getdents64 into a fixed buffer and hands each part to the visitor as it comes, so a scan
// that ends at a match lists no further. A process's names are read by path relative to the
// /proc directory that the enumeration keeps open: the executable's base name from the exe link
// (the one system call that every process costs), the command name from comm, the arguments
// from cmdline.
//
// A process whose exe link has no target is looked at closer: a kernel thread (it has a working
// directory) runs no program; one that has ended since is told by its stat line; a thread group
// whose leader has ended (its main thread called pthread_exit) while other threads run on is read
// through a live thread (task/<tid>/exe and task/<tid>/cmdline; the command name stays the
// leader's, the process's own); a zombie with no live thread runs no program. A process whose exe
// link is refused (another user's, to a caller without the privilege to trace it) is read by its
// command name and arguments, which everyone may read. A pid reused between these calls shows the
// new process, which is a running program too. Used by one thread at a time; allocates nothing.
#pragma once

#include "platform/processes.h"

class LinuxProcesses : public Processes {
public:
    LinuxProcesses() = default;
    LinuxProcesses(const LinuxProcesses&) = delete;
    LinuxProcesses& operator=(const LinuxProcesses&) = delete;
    ~LinuxProcesses() override;

    bool EnumProcesses(uint32_t* ids, uint32_t capacityBytes, uint32_t& bytesReturned) override;
    bool VisitProcesses(ProcessVisitor& visitor) override;
    ProcessRead ReadNames(uint32_t id, ProcessNames& names) override;
    uint32_t LastError() override { return lastError_; }

private:
    // Opens /proc afresh for an enumeration; false with lastError_ set.
    bool OpenProcDir();
    // The open /proc directory, opened here when no enumeration has opened it; -1 on failure.
    int ProcDir();
    // Reads the link `path` (relative to /proc) into `names.image` as its base name; the
    // errno of the failure, 0 on success.
    int ReadImage(const char* path, ProcessNames& names);
    // Reads up to `size` bytes of the file `path` (relative to /proc); the count, -1 with errno.
    long ReadProcFile(const char* path, char* buffer, uint32_t size);
    // What the stat line of process `id` tells of a process whose exe link has no target:
    // Ended, NoProgram (a kernel thread), or Read when it may be a thread group with a live
    // thread.
    ProcessRead ClassifyLinkless(uint32_t id);
    // Finds a thread of `id` other than the leader whose exe link reads, and reads it into
    // `names`, with the thread's directory into `base`; false when none does.
    bool ReadThroughLiveThread(uint32_t id, ProcessNames& names, char* base, size_t size);

    uint32_t lastError_ = 0;
    int procDir_ = -1;
};
