// Processes: the machine's process list (EnumProcesses), and for each process the names it goes
// by: the base name of its executable (GetModuleBaseNameA, or QueryFullProcessImageNameW where
// the process opens only for limited access), the kernel's command name where the system keeps
// one, and the arguments it was started with. On Linux over /proc: the executable is
// /proc/<pid>/exe, the command name /proc/<pid>/comm, the arguments /proc/<pid>/cmdline.
#pragma once

#include "platform/types.h"

// What ReadNames found of a process.
enum class ProcessRead {
    Read,        // the names in ProcessNames are those the system gave (some may be empty)
    Ended,       // there is no such process any more: it ended since the enumeration
    NoProgram,   // the system's own, which runs no program: a kernel thread, a zombie whose
                 // threads have all ended, Windows' idle and System processes
    Unreadable,  // it runs, and the system refuses every name of it: LastError() says why
};

// The names of one process, as ReadNames leaves them. Each text is terminated; an empty one was
// not given.
struct ProcessNames {
    static constexpr uint32_t kImageSize = 256;
    static constexpr uint32_t kCommandSize = 64;
    static constexpr uint32_t kArgumentsSize = 4096;

    // The base name of the executable, cut to kImageSize - 1 bytes.
    char image[kImageSize] = {};
    // Nonzero: the error of an image-name query that failed on a process opened for it (the
    // error that GetModuleBaseNameA gave). An access refused, for which a call that needs less
    // access was tried instead, is not such an error.
    uint32_t imageError = 0;
    // The kernel's command name (Linux: at most 15 characters, which a script run through its
    // #! line takes from the script); Windows keeps no such name.
    char command[kCommandSize] = {};
    // The arguments, argv[0] first, each followed by a NUL, as many bytes as the system gave
    // (at most kArgumentsSize): the last may be cut and then has no NUL. Windows gives them
    // from 8.1 on.
    uint32_t argumentsLength = 0;
    char arguments[kArgumentsSize];
};

// Receives the processes of an enumeration, one id at a time.
class ProcessVisitor {
public:
    // Returns false to end the enumeration here.
    virtual bool Visit(uint32_t id) = 0;

protected:
    ~ProcessVisitor() = default;
};

class Processes {
public:
    virtual ~Processes() = default;
    // EnumProcesses: fills `ids` (capacity `capacityBytes` bytes) with process ids and sets
    // `bytesReturned`; when the list fills the buffer exactly, more processes may exist.
    // False on failure, with LastError() telling why.
    virtual bool EnumProcesses(uint32_t* ids, uint32_t capacityBytes, uint32_t& bytesReturned) = 0;
    // Hands every process of the machine's list to `visitor`, in the system's order, until the
    // visitor ends it. False when the list cannot be read whole (LastError() says why), also
    // after some processes were handed over. A backend whose system gives the list only whole
    // lists it with EnumProcesses (platform/growing_process_list.h); one that can list it a part
    // at a time hands each part over as it comes, so an enumeration ended early reads no more.
    virtual bool VisitProcesses(ProcessVisitor& visitor) = 0;
    // Reads the names of process `id` into `names`. At most one process is open at a time,
    // and none once it returns.
    virtual ProcessRead ReadNames(uint32_t id, ProcessNames& names) = 0;
    // GetLastError of the failed call before.
    virtual uint32_t LastError() = 0;
};
