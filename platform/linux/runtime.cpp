// LinuxRuntime: what the process knows of itself.
#include "platform/linux/runtime.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstring>

#include "platform/linux/file_layout.h"

void LinuxRuntime::SetArguments(int argc, char** argv) {
    commandLine_.clear();
    arguments_.clear();
    for (int i = 0; i < argc; ++i) {
        if (i > 0) commandLine_ += ' ';
        commandLine_ += argv[i];
        if (i > 0) arguments_.emplace_back(argv[i]);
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

uint32_t LinuxRuntime::GetArguments(const char** arguments, uint32_t capacity) {
    for (uint32_t i = 0; i < capacity && i < arguments_.size(); ++i)
        arguments[i] = arguments_[i].c_str();
    return static_cast<uint32_t>(arguments_.size());
}

uint32_t LinuxRuntime::GetCurrentProcessId() { return static_cast<uint32_t>(getpid()); }

uint32_t LinuxRuntime::GetCurrentThreadId() { return static_cast<uint32_t>(gettid()); }

char LinuxRuntime::PathSeparator() { return '/'; }

// The lock is flock on the executable's directory, where the installation lives (its settings
// file and log beside it): replacing, renaming or upgrading the executable's file changes nothing
// for the holder, since a new file in the same directory meets the same lock. It needs only read
// access, so it holds in a read-only directory too. flock locks belong to the open directory: the
// descriptor stays open for the life of the process, the kernel drops it however the process
// ends, and it is not inherited by children.
bool LinuxRuntime::HoldInstanceLock() {
    if (instanceLock_ >= 0) return true;
    char path[PATH_MAX];
    if (GetModuleFileName(path, sizeof path) == 0) return false;
    char* slash = std::strrchr(path, '/');
    if (slash == nullptr) return false;
    if (slash == path) ++slash;  // the root directory keeps its slash
    *slash = '\0';
    const int fd = open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    instanceLock_ = fd;
    return true;
}

uint32_t LinuxRuntime::LayoutSettingsFile(char* buffer, uint32_t size) {
    return CopyLayoutPath(LayoutSettingsFilePath(), buffer, size);
}

uint32_t LinuxRuntime::LayoutLogDirectory(char* buffer, uint32_t size) {
    return CopyLayoutPath(LayoutLogDirectoryPath(), buffer, size);
}
