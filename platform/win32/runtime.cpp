// Win32Runtime: the process's own path, directory, command line and ids.
#include "platform/win32/runtime.h"

#include "platform/win32/windows_api.h"

#include <cstdio>

// The narrow call would give a character outside the ANSI code page as '?' (or as a look-alike
// of best fit), naming another file or none: the path is read wide and converted with neither.
// Every character takes at least one byte, so a wide path that does not fit `size` characters
// would not fit as bytes either.
uint32_t Win32Runtime::NarrowModulePath(char* buffer, uint32_t size, bool& inCharset) {
    inCharset = true;
    if (size == 0) return 0;
    buffer[0] = '\0';
    wchar_t wide[kMaxPathSize];
    const DWORD wideSize = size < kMaxPathSize ? size : kMaxPathSize;
    // The call returns the buffer's size for a path it had to cut: a cut path names another
    // file, so it counts as no path.
    const DWORD length = ::GetModuleFileNameW(nullptr, wide, wideSize);
    if (length == 0 || length >= wideSize) return 0;
    BOOL usedDefault = FALSE;
    const int bytes =
        ::WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide, static_cast<int>(length), buffer,
                              static_cast<int>(size - 1), nullptr, &usedDefault);
    if (usedDefault) inCharset = false;
    if (bytes <= 0 || usedDefault) {
        buffer[0] = '\0';
        return 0;
    }
    buffer[bytes] = '\0';
    return static_cast<uint32_t>(bytes);
}

uint32_t Win32Runtime::GetModuleFileName(char* buffer, uint32_t size) {
    bool inCharset = true;
    return NarrowModulePath(buffer, size, inCharset);
}

bool Win32Runtime::OwnPathInCharset() {
    char path[kMaxPathSize];
    bool inCharset = true;
    NarrowModulePath(path, sizeof path, inCharset);
    return inCharset;
}

uint32_t Win32Runtime::GetCurrentDirectory(char* buffer, uint32_t size) {
    DWORD length = ::GetCurrentDirectoryA(size, buffer);
    if (length >= size) return 0;  // the call then reports the size it would need
    return length;
}

const char* Win32Runtime::GetCommandLine() { return ::GetCommandLineA(); }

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
