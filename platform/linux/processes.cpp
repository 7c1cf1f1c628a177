// LinuxProcesses: the process list and each process's names over /proc, read by path relative
// to the open /proc directory.
#include "platform/linux/processes.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr char kDeletedSuffix[] = " (deleted)";
// The flag of a kernel thread in the flags field of a stat line (PF_KTHREAD).
constexpr unsigned long kKernelThreadFlag = 0x00200000;
// The field of a stat line that holds the flags, counted from the state (the 3rd field) on.
constexpr int kFlagsAfterState = 6;

// The number that a /proc entry names, 0 when the name is not all digits or out of range.
uint32_t NumberOfEntry(const char* name) {
    uint64_t number = 0;
    if (*name == '\0') return 0;
    for (; *name != '\0'; ++name) {
        if (*name < '0' || *name > '9') return 0;
        number = number * 10 + static_cast<uint64_t>(*name - '0');
        if (number > 0xFFFFFFFFu) return 0;
    }
    return static_cast<uint32_t>(number);
}

bool IsGone(int error) { return error == ENOENT || error == ESRCH; }

// Reads the directory `dir` a buffer at a time and hands each numeric entry to `each`, until it
// returns false. False with errno set when the directory cannot be read.
template <typename Each>
bool ForEachNumericEntry(int dir, Each each) {
    alignas(8) char buffer[16384];
    for (;;) {
        const ssize_t got = getdents64(dir, buffer, sizeof buffer);
        if (got == 0) return true;
        if (got < 0) return false;
        for (ssize_t at = 0; at < got;) {
            const auto* entry = reinterpret_cast<const dirent64*>(buffer + at);
            at += entry->d_reclen;
            const uint32_t number = NumberOfEntry(entry->d_name);
            if (number != 0 && !each(number)) return true;
        }
    }
}

}  // namespace

LinuxProcesses::~LinuxProcesses() {
    if (procDir_ >= 0) close(procDir_);
}

bool LinuxProcesses::OpenProcDir() {
    // Each enumeration reads /proc afresh; the directory stays open for the paths below it.
    if (procDir_ >= 0) close(procDir_);
    procDir_ = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procDir_ >= 0) return true;
    lastError_ = static_cast<uint32_t>(errno);
    return false;
}

int LinuxProcesses::ProcDir() {
    if (procDir_ < 0) procDir_ = open("/proc", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return procDir_;
}

bool LinuxProcesses::EnumProcesses(uint32_t* ids, uint32_t capacityBytes, uint32_t& bytesReturned) {
    bytesReturned = 0;
    if (!OpenProcDir()) return false;
    const uint32_t capacity = capacityBytes / sizeof(uint32_t);
    uint32_t count = 0;
    const bool listed = count < capacity && ForEachNumericEntry(procDir_, [&](uint32_t pid) {
                            ids[count++] = pid;
                            return count < capacity;
                        });
    if (!listed && capacity != 0) {
        lastError_ = static_cast<uint32_t>(errno);
        return false;
    }
    bytesReturned = count * sizeof(uint32_t);
    return true;
}

bool LinuxProcesses::VisitProcesses(ProcessVisitor& visitor) {
    if (!OpenProcDir()) return false;
    if (ForEachNumericEntry(procDir_, [&](uint32_t pid) { return visitor.Visit(pid); }))
        return true;
    lastError_ = static_cast<uint32_t>(errno);
    return false;
}

int LinuxProcesses::ReadImage(const char* path, ProcessNames& names) {
    char link[4096];
    const ssize_t length = readlinkat(ProcDir(), path, link, sizeof link - 1);
    if (length <= 0) return length < 0 ? errno : ENOENT;
    size_t total = static_cast<size_t>(length);
    link[total] = '\0';
    // An executable replaced or removed since the start shows as "<path> (deleted)".
    const size_t suffixLength = sizeof kDeletedSuffix - 1;
    if (total > suffixLength && std::strcmp(link + total - suffixLength, kDeletedSuffix) == 0) {
        total -= suffixLength;
        link[total] = '\0';
    }
    const char* slash = std::strrchr(link, '/');
    const char* base = slash != nullptr ? slash + 1 : link;
    const size_t cut = std::min(std::strlen(base), sizeof names.image - 1);
    std::memcpy(names.image, base, cut);
    names.image[cut] = '\0';
    return 0;
}

long LinuxProcesses::ReadProcFile(const char* path, char* buffer, uint32_t size) {
    const int fd = openat(ProcDir(), path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    ssize_t got;
    while ((got = read(fd, buffer, size)) < 0 && errno == EINTR) {}
    const int error = errno;
    close(fd);
    errno = error;
    return static_cast<long>(got);
}

ProcessRead LinuxProcesses::ClassifyLinkless(uint32_t id) {
    char path[32];
    std::snprintf(path, sizeof path, "%u/stat", id);
    char line[1024];
    const long got = ReadProcFile(path, line, sizeof line - 1);
    if (got < 0) return IsGone(errno) ? ProcessRead::Ended : ProcessRead::Read;
    line[got] = '\0';
    // The command name in parentheses may hold anything, ')' too: the fields follow the last.
    const char* at = std::strrchr(line, ')');
    if (at == nullptr) return ProcessRead::Read;
    ++at;
    for (int field = 0; field < kFlagsAfterState && at != nullptr; ++field)
        at = std::strchr(at + 1, ' ');
    if (at == nullptr) return ProcessRead::Read;
    const unsigned long flags = std::strtoul(at + 1, nullptr, 10);
    return (flags & kKernelThreadFlag) != 0 ? ProcessRead::NoProgram : ProcessRead::Read;
}

bool LinuxProcesses::ReadThroughLiveThread(uint32_t id, ProcessNames& names, char* base,
                                           size_t size) {
    char path[64];
    std::snprintf(path, sizeof path, "%u/task", id);
    const int tasks = openat(ProcDir(), path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (tasks < 0) return false;
    bool found = false;
    ForEachNumericEntry(tasks, [&](uint32_t tid) {
        if (tid == id) return true;
        std::snprintf(path, sizeof path, "%u/task/%u/exe", id, tid);
        if (ReadImage(path, names) != 0) return true;
        std::snprintf(base, size, "%u/task/%u", id, tid);
        found = true;
        return false;
    });
    close(tasks);
    return found;
}

ProcessRead LinuxProcesses::ReadNames(uint32_t id, ProcessNames& names) {
    names.image[0] = '\0';
    names.imageError = 0;
    names.command[0] = '\0';
    names.argumentsLength = 0;
    if (id == 0) return ProcessRead::Ended;
    char base[48];  // the directory whose exe and cmdline name the process
    std::snprintf(base, sizeof base, "%u", id);
    char path[64];
    std::snprintf(path, sizeof path, "%s/exe", base);
    const int imageError = ReadImage(path, names);
    if (IsGone(imageError)) {
        // A kernel thread has a working directory and no executable, which one readlink tells
        // (cheaper than its stat line). So has, for the moment between giving up its memory
        // and its files, a main thread that is ending: that process is passed over as one that
        // ends. A zombie, and a thread group whose leader has ended, have neither.
        std::snprintf(path, sizeof path, "%s/cwd", base);
        char cwd[8];
        if (readlinkat(ProcDir(), path, cwd, sizeof cwd) > 0) return ProcessRead::NoProgram;
        const ProcessRead kind = ClassifyLinkless(id);
        if (kind != ProcessRead::Read) return kind;
        if (!ReadThroughLiveThread(id, names, base, sizeof base)) return ProcessRead::NoProgram;
    }
    // The command name is the leader's, the process's own, whichever thread is read.
    std::snprintf(path, sizeof path, "%u/comm", id);
    long got = ReadProcFile(path, names.command, sizeof names.command - 1);
    if (got < 0 && IsGone(errno)) return ProcessRead::Ended;
    if (got > 0 && names.command[got - 1] == '\n') --got;
    names.command[got > 0 ? got : 0] = '\0';
    std::snprintf(path, sizeof path, "%s/cmdline", base);
    // One read: the kernel hands over the start of the argument area, as much as fits.
    got = ReadProcFile(path, names.arguments, sizeof names.arguments);
    names.argumentsLength = got > 0 ? static_cast<uint32_t>(got) : 0;
    lastError_ = static_cast<uint32_t>(imageError != 0 ? imageError : 0);
    return ProcessRead::Read;
}
