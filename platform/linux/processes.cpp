// LinuxProcesses: EnumProcesses over the numeric entries of /proc, read with getdents64 into a
// fixed buffer so a scan allocates nothing; processes opened as directories of /proc.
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

// A handle carries the directory's descriptor plus one, so that 0 stays "no handle".
int DescriptorOf(Handle process) { return static_cast<int>(process) - 1; }

}  // namespace

bool LinuxProcesses::EnumProcesses(uint32_t* ids, uint32_t capacityBytes, uint32_t& bytesReturned) {
    bytesReturned = 0;
    const int dir = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        lastError_ = static_cast<uint32_t>(errno);
        return false;
    }
    const uint32_t capacity = capacityBytes / sizeof(uint32_t);
    uint32_t count = 0;
    alignas(8) char buffer[16384];
    bool ok = true;
    while (count < capacity) {
        const ssize_t got = getdents64(dir, buffer, sizeof buffer);
        if (got == 0) break;
        if (got < 0) {
            lastError_ = static_cast<uint32_t>(errno);
            ok = false;
            break;
        }
        for (ssize_t at = 0; at < got && count < capacity;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            const uint32_t pid = PidOfEntry(entry->d_name);
            if (pid != 0) ids[count++] = pid;
        }
    }
    close(dir);
    if (!ok) return false;
    bytesReturned = count * sizeof(uint32_t);
    return true;
}

Handle LinuxProcesses::OpenProcess(uint32_t, uint32_t processId) {
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%u", processId);
    const int dir = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) {
        lastError_ = static_cast<uint32_t>(errno);
        return 0;
    }
    return static_cast<Handle>(dir) + 1;
}

bool LinuxProcesses::ReadExecutable(Handle process) {
    exeOf_ = 0;
    const ssize_t length = readlinkat(DescriptorOf(process), "exe", exePath_, sizeof exePath_ - 1);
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
    exeOf_ = process;
    return true;
}

bool LinuxProcesses::FirstModule(Handle process, Handle& firstModule) {
    if (process == 0 || !ReadExecutable(process)) return false;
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

void LinuxProcesses::CloseHandle(Handle process) {
    if (process == 0) return;
    if (exeOf_ == process) exeOf_ = 0;
    close(DescriptorOf(process));
}
