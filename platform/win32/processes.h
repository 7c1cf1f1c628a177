// Win32Processes: the machine's process list through PSAPI (EnumProcesses), and a process's
// names: opened with PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, the base name of its first
// module (EnumProcessModules, GetModuleBaseNameA); where that access is refused (another user's,
// an elevated or a protected process), opened with PROCESS_QUERY_LIMITED_INFORMATION and named
// by its image path (QueryFullProcessImageNameW), as also where its module list cannot be read.
// Its arguments come from its command line, which the system gives from Windows 8.1 on, to
// limited access too (NtQueryInformationProcess with ProcessCommandLineInformation); where it
// does not, a process has no arguments to show. Windows keeps no command name besides the
// image's. Used by one thread at a time.
#pragma once

#include <vector>

#include "platform/growing_process_list.h"
#include "platform/processes.h"

class Win32Processes : public Processes {
public:
    bool EnumProcesses(uint32_t* ids, uint32_t capacityBytes, uint32_t& bytesReturned) override;
    // EnumProcesses gives the list only whole: it is listed first, then handed over.
    bool VisitProcesses(ProcessVisitor& visitor) override { return listed_.Visit(*this, visitor); }
    ProcessRead ReadNames(uint32_t id, ProcessNames& names) override;
    uint32_t LastError() override;

private:
    // The base name of the first module into `names.image`; its error in `names.imageError`
    // when the name query fails. Nothing when the module list cannot be read.
    void ModuleBaseName(void* process, ProcessNames& names);
    // The base name of the image path into `names.image`; nothing when the system refuses it.
    void ImageBaseName(void* process, ProcessNames& names);
    // The arguments split from the command line into `buffer`, as ProcessNames holds them;
    // the bytes written, 0 when the system does not give them.
    uint32_t Arguments(void* process, char* buffer, uint32_t size);
    // The command line of `process` in UTF-16, with its length in characters; nullptr when the
    // system does not give it.
    const wchar_t* CommandLine(void* process, uint32_t& length);

    uint32_t lastError_ = 0;
    GrowingProcessList listed_;
    // Grown to the longest command line met and kept, so that a scan allocates only then.
    std::vector<unsigned char> query_;
    std::vector<wchar_t> argument_;
};
