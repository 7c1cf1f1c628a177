// Win32Runtime: the process's own path, directory, command line and ids.
#include "platform/win32/runtime.h"

#include "platform/win32/command_line_split.h"
#include "platform/win32/windows_api.h"

#include <sddl.h>

#include <cstdio>
#include <cstring>

static_assert(kMaxPathSize == MAX_PATH, "paths are sized by the system's limit");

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

// Only SYSTEM and the Administrators group may use the namespace and the mutex; the list is
// protected, so that nothing is inherited into it.
constexpr char kInstanceSddl[] = "D:P(A;;GA;;;SY)(A;;GA;;;BA)";
constexpr char kNamespacePrefix[] = "Vespera";

// The private-namespace calls, looked up at run time: a system without them (Wine's, among
// others) still runs, with the global name below.
struct NamespaceCalls {
    using CreateBoundary = HANDLE(WINAPI*)(LPCSTR, ULONG);
    using AddSid = BOOL(WINAPI*)(HANDLE*, PSID);
    using CreateNamespace = HANDLE(WINAPI*)(LPSECURITY_ATTRIBUTES, LPVOID, LPCSTR);
    using OpenNamespace = HANDLE(WINAPI*)(LPVOID, LPCSTR);
    CreateBoundary createBoundary = nullptr;
    AddSid addSid = nullptr;
    CreateNamespace createNamespace = nullptr;
    OpenNamespace openNamespace = nullptr;
    bool Found() const {
        return createBoundary != nullptr && addSid != nullptr && createNamespace != nullptr &&
               openNamespace != nullptr;
    }
};

template <typename Function>
Function Lookup(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

NamespaceCalls FindNamespaceCalls() {
    NamespaceCalls calls;
    HMODULE kernel = ::GetModuleHandleA("kernel32.dll");
    if (kernel == nullptr) return calls;
    calls.createBoundary =
        Lookup<NamespaceCalls::CreateBoundary>(kernel, "CreateBoundaryDescriptorA");
    calls.addSid = Lookup<NamespaceCalls::AddSid>(kernel, "AddSIDToBoundaryDescriptor");
    calls.createNamespace =
        Lookup<NamespaceCalls::CreateNamespace>(kernel, "CreatePrivateNamespaceA");
    calls.openNamespace = Lookup<NamespaceCalls::OpenNamespace>(kernel, "OpenPrivateNamespaceA");
    return calls;
}

// The private namespace "Vespera" whose boundary is the Administrators group: a process can make
// or open it only when its token has that group (an elevated administrator, the system), so no
// other user can take the instance name first. Made when absent, opened when another process
// made it; held, never closed. Absent when this system has no private namespaces.
enum class NamespaceResult { Held, Refused, Absent };

NamespaceResult HoldNamespace(SECURITY_ATTRIBUTES& security) {
    const NamespaceCalls calls = FindNamespaceCalls();
    if (!calls.Found()) return NamespaceResult::Absent;
    HANDLE boundary = calls.createBoundary(kNamespacePrefix, 0);
    if (boundary == nullptr) return NamespaceResult::Absent;  // a stub of the call
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof sid;
    if (!::CreateWellKnownSid(WinBuiltinAdministratorsSid, nullptr, sid, &sidSize) ||
        !calls.addSid(&boundary, sid))
        return NamespaceResult::Refused;
    HANDLE space = calls.createNamespace(&security, boundary, kNamespacePrefix);
    if (space == nullptr && ::GetLastError() == ERROR_ALREADY_EXISTS)
        space = calls.openNamespace(boundary, kNamespacePrefix);
    // The boundary is kept too: the system frees it with the process.
    return space != nullptr ? NamespaceResult::Held : NamespaceResult::Refused;
}

}  // namespace

// The one-instance mutex, named from the executable's path. Where the system has private
// namespaces it lives in the administrators' namespace above, which a direct run in a user's
// session and the service in session 0 share, and which no other user can make or enter: its
// name cannot be taken first. A process without the Administrators group in its token (a
// direct run that is not elevated) cannot take the lock and does not run. A system without
// private namespaces keeps it in the global namespace, where any process may make a name first.
// The mutex allows only SYSTEM and the Administrators, so a user's open of it is refused
// (access denied): that too means no lock for this process.
bool Win32Runtime::HoldInstanceLock() {
    if (instanceMutex_ != 0) return true;
    lockRefused_ = true;  // until the steps below say otherwise
    char path[kMaxPathSize];
    if (GetModuleFileName(path, sizeof path) == 0) return false;
    SECURITY_ATTRIBUTES security = {sizeof security, nullptr, FALSE};
    if (!::ConvertStringSecurityDescriptorToSecurityDescriptorA(
            kInstanceSddl, SDDL_REVISION_1, &security.lpSecurityDescriptor, nullptr))
        return false;
    lockRefused_ = false;
    const NamespaceResult space = HoldNamespace(security);
    if (space == NamespaceResult::Refused) {
        ::LocalFree(security.lpSecurityDescriptor);
        lockRefused_ = true;
        return false;
    }
    char name[64];
    std::snprintf(name, sizeof name, "%s\\Vespera-%016llx",
                  space == NamespaceResult::Held ? kNamespacePrefix : "Global",
                  static_cast<unsigned long long>(PathHash(path)));
    HANDLE mutex = ::CreateMutexA(&security, FALSE, name);
    const DWORD error = ::GetLastError();
    ::LocalFree(security.lpSecurityDescriptor);
    if (mutex == nullptr) {
        lockRefused_ = error != ERROR_ACCESS_DENIED;  // denied: a mutex that another one made
        return false;
    }
    if (error == ERROR_ALREADY_EXISTS) {
        ::CloseHandle(mutex);
        return false;
    }
    instanceMutex_ = reinterpret_cast<Handle>(mutex);
    return true;
}
