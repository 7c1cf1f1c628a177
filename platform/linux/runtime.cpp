// LinuxRuntime: what the process knows of itself.
#include "platform/linux/runtime.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

void LinuxRuntime::SetArguments(int argc, char** argv) {
    commandLine_.clear();
    for (int i = 0; i < argc; ++i) {
        if (i > 0) commandLine_ += ' ';
        commandLine_ += argv[i];
    }
}

static_assert(kMaxPathSize == PATH_MAX, "paths are sized by the system's limit");

// A path that does not fit is refused whole: a cut one would name another file.
uint32_t LinuxRuntime::GetModuleFileName(char* buffer, uint32_t size) {
    if (size == 0) return 0;
    buffer[0] = '\0';
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return 0;
    if (static_cast<size_t>(length) > size - 1) return 0;
    std::memcpy(buffer, path, static_cast<size_t>(length));
    buffer[length] = '\0';
    return static_cast<uint32_t>(length);
}

uint32_t LinuxRuntime::GetCurrentDirectory(char* buffer, uint32_t size) {
    if (size == 0 || getcwd(buffer, size) == nullptr) return 0;
    return static_cast<uint32_t>(std::strlen(buffer));
}

const char* LinuxRuntime::GetCommandLine() { return commandLine_.c_str(); }

uint32_t LinuxRuntime::GetCurrentProcessId() { return static_cast<uint32_t>(getpid()); }

uint32_t LinuxRuntime::GetCurrentThreadId() { return static_cast<uint32_t>(gettid()); }

char LinuxRuntime::PathSeparator() { return '/'; }

// The lock sits on the executable's inode, so it needs no file of its own and holds wherever the
// program lies, a read-only directory included. flock locks belong to the open file: the
// descriptor stays open for the life of the process and is not inherited by children.
bool LinuxRuntime::HoldInstanceLock() {
    if (instanceLock_ >= 0) return true;
    const int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    instanceLock_ = fd;
    return true;
}
