// Win32Runtime: the process's own path, directory, command line and ids.
#include "platform/win32/runtime.h"

#include "platform/win32/command_line_split.h"
#include "platform/win32/windows_api.h"

#include <cstdio>
#include <cstring>

uint32_t Win32Runtime::GetModuleFileName(char* buffer, uint32_t size) {
    if (size == 0) return 0;
    // The call returns `size` for a path it had to cut (older systems leave it unterminated):
    // a cut path names another file, so it counts as no path.
    DWORD length = ::GetModuleFileNameA(nullptr, buffer, size);
    if (length == 0 || length >= size) {
        buffer[0] = '\0';
        return 0;
    }
    buffer[length] = '\0';
    return length;
}

uint32_t Win32Runtime::GetCurrentDirectory(char* buffer, uint32_t size) {
    DWORD length = ::GetCurrentDirectoryA(size, buffer);
    if (length >= size) return 0;  // the call then reports the size it would need
    return length;
}

const char* Win32Runtime::GetCommandLine() { return ::GetCommandLineA(); }

// Split once, by the start-up code's rules, and the program's name left out: what a C program
// would see in argv[1] on.
uint32_t Win32Runtime::GetArguments(const char** arguments, uint32_t capacity) {
    if (!argumentsSplit_) {
        argumentsSplit_ = true;
        const char* line = ::GetCommandLineA();
        const size_t length = line != nullptr ? std::strlen(line) : 0;
        std::vector<char> scratch(length + 1);
        bool programName = true;
        SplitCommandLine(line, length, scratch.data(), [&](const char* argument, size_t size) {
            if (!programName) arguments_.emplace_back(argument, size);
            programName = false;
            return true;
        });
    }
    for (uint32_t i = 0; i < capacity && i < arguments_.size(); ++i)
        arguments[i] = arguments_[i].c_str();
    return static_cast<uint32_t>(arguments_.size());
}

uint32_t Win32Runtime::GetCurrentProcessId() { return ::GetCurrentProcessId(); }

uint32_t Win32Runtime::GetCurrentThreadId() { return ::GetCurrentThreadId(); }

Handle ExecutableInstance() { return reinterpret_cast<Handle>(::GetModuleHandleA(nullptr)); }

namespace {

// FNV-1a over the path with ASCII letters upper-cased: one name for one executable, however its
// path is spelt, since the file system ignores case. A mutex name may not hold a backslash.
uint64_t PathHash(const char* path) {
    uint64_t hash = 14695981039346656037ull;
    for (const char* p = path; *p != '\0'; ++p) {
        unsigned char c = static_cast<unsigned char>(*p);
        if (c >= 'a' && c <= 'z') c = static_cast<unsigned char>(c - 'a' + 'A');
        if (c == '/') c = '\\';
        hash = (hash ^ c) * 1099511628211ull;
    }
    return hash;
}

}  // namespace

// The mutex lives in the global namespace, so a direct run in a user's session and the service in
// session 0 see the same one. A mutex that a service made refuses a user's open (access denied):
// that too means another instance.
bool Win32Runtime::HoldInstanceLock() {
    if (instanceMutex_ != 0) return true;
    char path[kMaxPathSize];
    if (GetModuleFileName(path, sizeof path) == 0) return false;
    char name[64];
    std::snprintf(name, sizeof name, "Global\\Vespera-%016llx",
                  static_cast<unsigned long long>(PathHash(path)));
    HANDLE mutex = ::CreateMutexA(nullptr, FALSE, name);
    if (mutex == nullptr) return false;
    if (::GetLastError() == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return false;
    }
    instanceMutex_ = reinterpret_cast<Handle>(mutex);
    return true;
}
