// LinuxRuntime: what the process knows of itself.
#include "platform/linux/runtime.h"

#include <limits.h>
#include <unistd.h>

#include <cstring>

void LinuxRuntime::SetArguments(int argc, char** argv) {
    commandLine_.clear();
    for (int i = 0; i < argc; ++i) {
        if (i > 0) commandLine_ += ' ';
        commandLine_ += argv[i];
    }
}

uint32_t LinuxRuntime::GetModuleFileName(char* buffer, uint32_t size) {
    if (size == 0) return 0;
    char path[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path);
    if (length <= 0 || static_cast<size_t>(length) >= sizeof path) {
        buffer[0] = '\0';
        return 0;
    }
    const size_t copied = static_cast<size_t>(length) < size - 1 ? static_cast<size_t>(length)
                                                                   : size - 1;
    std::memcpy(buffer, path, copied);
    buffer[copied] = '\0';
    return static_cast<uint32_t>(copied);
}

uint32_t LinuxRuntime::GetCurrentDirectory(char* buffer, uint32_t size) {
    if (size == 0 || getcwd(buffer, size) == nullptr) return 0;
    return static_cast<uint32_t>(std::strlen(buffer));
}

const char* LinuxRuntime::GetCommandLine() { return commandLine_.c_str(); }

uint32_t LinuxRuntime::GetCurrentProcessId() { return static_cast<uint32_t>(getpid()); }

uint32_t LinuxRuntime::GetCurrentThreadId() { return static_cast<uint32_t>(gettid()); }

char LinuxRuntime::PathSeparator() { return '/'; }
