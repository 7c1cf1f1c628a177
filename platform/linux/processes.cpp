// LinuxProcesses: EnumProcesses over the numeric entries of /proc, read with getdents64 into a
// fixed buffer so a scan allocates nothing; a process opened by reading its exe link by path,
// relative to the /proc directory that the enumeration keeps open.
#include "platform/linux/processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace {

constexpr char kDeletedSuffix[] = " (deleted)";

// The pid that a /proc entry names, 0 when the name is not all digits or out of range.
uint32_t PidOfEntry(const char* name) {
    uint64_t pid = 0;
    if (*name == '\0') return 0;
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9') return 0;
        pid = pid * 10 + static_cast<uint64_t>(*name - '0');
        if (pid > 0xFFFFFFFFu) return 0;
    }
    return static_cast<uint32_t>(pid);
}

}  // namespace

LinuxProcesses::~LinuxProcesses() {
    if (procDir_ >= 0) close(procDir_);
}

bool LinuxProcesses::EnumProcesses(uint32_t* ids, uint32_t capacityBytes, uint32_t& bytesReturned) {
    uint32_t count = 0;
    const bool listed = Enumerate(ids, nullptr, capacityBytes / sizeof(uint32_t), count);
    bytesReturned = count * sizeof(uint32_t);
    return listed;
}

bool LinuxProcesses::EnumProcessIdentities(uint32_t* ids, uint64_t* identities, uint32_t capacity,
                                           uint32_t& count) {
    return Enumerate(ids, identities, capacity, count);
}

bool LinuxProcesses::Enumerate(uint32_t* ids, uint64_t* identities, uint32_t capacity,
                               uint32_t& count) {
    count = 0;
    // Each enumeration reads /proc afresh; the directory stays open for the paths below it.
    if (procDir_ >= 0) close(procDir_);
    procDir_ = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procDir_ < 0) {
        lastError_ = static_cast<uint32_t>(errno);
        return false;
    }
    alignas(8) char buffer[16384];
    while (count < capacity) {
        const ssize_t got = getdents64(procDir_, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            lastError_ = static_cast<uint32_t>(errno);
            return false;
        }
        for (ssize_t at = 0; at < got && count < capacity;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            const uint32_t pid = PidOfEntry(entry->d_name);
            if (pid == 0) continue;
            // The entry's inode is that of the process's /proc directory: the kernel makes a
            // new one for a new process, and a pid's inode changes with the process it names.
            if (identities != nullptr) identities[count] = entry->d_ino;
            ids[count++] = pid;
        }
    }
    return true;
}

int LinuxProcesses::ProcDir() {
    if (procDir_ < 0) procDir_ = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return procDir_;
}

Handle LinuxProcesses::OpenProcess(uint32_t, uint32_t processId) {
    if (processId == 0 || !ReadExecutable(processId)) return 0;
    return processId;
}

bool LinuxProcesses::ReadExecutable(Handle pid) {
    exeOf_ = 0;
    char path[40];
    std::snprintf(path, sizeof path, "%llu/exe", static_cast<unsigned long long>(pid));
    const ssize_t length = readlinkat(ProcDir(), path, exePath_, sizeof exePath_ - 1);
    if (length <= 0) {
        lastError_ = length < 0 ? static_cast<uint32_t>(errno) : static_cast<uint32_t>(ENOENT);
        return false;
    }
    exePath_[length] = '\0';
    // An executable replaced or removed since the start shows as "<path> (deleted)".
    const size_t suffixLength = sizeof kDeletedSuffix - 1;
    const size_t total = static_cast<size_t>(length);
    if (total > suffixLength && std::strcmp(exePath_ + total - suffixLength, kDeletedSuffix) == 0)
        exePath_[total - suffixLength] = '\0';
    exeOf_ = pid;
    return true;
}

bool LinuxProcesses::FirstModule(Handle process, Handle& firstModule) {
    if (process == 0 || (exeOf_ != process && !ReadExecutable(process))) return false;
    firstModule = kExecutableModule;
    return true;
}

uint32_t LinuxProcesses::GetModuleBaseName(Handle process, Handle module, char* name,
                                           uint32_t size) {
    if (process == 0 || module != kExecutableModule || name == nullptr || size == 0) {
        lastError_ = static_cast<uint32_t>(EINVAL);
        return 0;
    }
    if (exeOf_ != process && !ReadExecutable(process)) return 0;
    const char* slash = std::strrchr(exePath_, '/');
    const char* base = slash != nullptr ? slash + 1 : exePath_;
    size_t length = std::strlen(base);
    if (length == 0) {
        lastError_ = static_cast<uint32_t>(ENOENT);
        return 0;
    }
    if (length > size - 1) length = size - 1;
    std::memcpy(name, base, length);
    name[length] = '\0';
    return static_cast<uint32_t>(length);
}

long LinuxProcesses::ReadProcFile(Handle pid, const char* file, char* buffer, uint32_t size) {
    char path[48];
    std::snprintf(path, sizeof path, "%llu/%s", static_cast<unsigned long long>(pid), file);
    const int fd = openat(ProcDir(), path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        lastError_ = static_cast<uint32_t>(errno);
        return -1;
    }
    ssize_t got;
    while ((got = read(fd, buffer, size)) < 0 && errno == EINTR) {}
    if (got < 0) lastError_ = static_cast<uint32_t>(errno);
    close(fd);
    return static_cast<long>(got);
}

uint32_t LinuxProcesses::GetCommandName(Handle process, char* name, uint32_t size) {
    if (process == 0 || name == nullptr || size == 0) return 0;
    char comm[64];  // the kernel keeps 15 characters and ends the file with a newline
    long got = ReadProcFile(process, "comm", comm, sizeof comm);
    if (got <= 0) return 0;
    if (comm[got - 1] == '\n') --got;
    size_t length = static_cast<size_t>(got);
    if (length > size - 1) length = size - 1;
    std::memcpy(name, comm, length);
    name[length] = '\0';
    return static_cast<uint32_t>(length);
}

uint32_t LinuxProcesses::GetArguments(Handle process, char* buffer, uint32_t size) {
    if (process == 0 || buffer == nullptr || size == 0) return 0;
    // One read: the kernel hands over the start of the argument area, as much as fits.
    const long got = ReadProcFile(process, "cmdline", buffer, size);
    return got > 0 ? static_cast<uint32_t>(got) : 0;
}

void LinuxProcesses::CloseHandle(Handle process) {
    if (process != 0 && exeOf_ == process) exeOf_ = 0;
}
