// LinuxRuntime: what the process knows of itself.
#include "platform/linux/runtime.h"

#include <limits.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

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

namespace {

// FNV-1a over the path: a name of fixed length for a path of any length.
uint64_t PathHash(const char* path) {
    uint64_t hash = 14695981039346656037ull;
    for (const char* p = path; *p != '\0'; ++p)
        hash = (hash ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
    return hash;
}

}  // namespace

// The lock is a name, made from the executable's path, in the abstract namespace of local sockets:
// one binding per name, released by the kernel when the process ends however it ends. It needs no
// file, so it holds in a read-only directory, and replacing or renaming the executable's file
// changes nothing: a new file at the same path gets the same name. The socket is not inherited by
// children.
bool LinuxRuntime::HoldInstanceLock() {
    if (instanceLock_ >= 0) return true;
    char path[PATH_MAX];
    if (GetModuleFileName(path, sizeof path) == 0) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un address = {};
    address.sun_family = AF_UNIX;
    // sun_path[0] stays NUL: the abstract namespace. The name is not NUL-terminated there.
    const int length =
        std::snprintf(address.sun_path + 1, sizeof address.sun_path - 1, "vespera-instance-%016llx",
                      static_cast<unsigned long long>(PathHash(path)));
    const socklen_t size =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + static_cast<size_t>(length));
    if (bind(fd, reinterpret_cast<const sockaddr*>(&address), size) != 0) {
        close(fd);
        return false;
    }
    instanceLock_ = fd;
    return true;
}
