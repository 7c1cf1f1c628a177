// Win32Processes: PSAPI over the kernel's process handles; the command line from the native
// process query, split into arguments as the C runtime's start-up code splits it.
#include "platform/win32/processes.h"

#include "platform/win32/windows_api.h"

#include "platform/win32/command_line_split.h"

#include <psapi.h>
#undef GetModuleBaseName

namespace {
// The module list asked for: 64 entries, of which the first, the executable's, is used.
constexpr int kModuleSlots = 64;

// The fixed ids of the idle process and the System process.
constexpr uint32_t kIdleProcessId = 0;
constexpr uint32_t kSystemProcessId = 4;
// Room for an image path: the longest path the system gives (32767 characters and the NUL).
constexpr DWORD kImagePathSize = 32768;

// The native process query, declared here: the information class that gives the command line
// (Windows 8.1 and later) writes a counted UTF-16 text, its header followed by its characters.
constexpr int kProcessCommandLineInformation = 60;
struct CountedWideText {
    USHORT lengthBytes;
    USHORT maximumLengthBytes;
    const wchar_t* characters;
};
using QueryInformationProcess = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
constexpr LONG kStatusInfoLengthMismatch = static_cast<LONG>(0xC0000004);
constexpr LONG kStatusBufferTooSmall = static_cast<LONG>(0xC0000023);
constexpr LONG kStatusBufferOverflow = static_cast<LONG>(0x80000005);
constexpr ULONG kFirstQuerySize = 1024;
// A counted text holds at most 65535 bytes.
constexpr ULONG kLargestQuerySize = sizeof(CountedWideText) + 65536;

QueryInformationProcess NativeQuery() {
    static const QueryInformationProcess query = [] {
        HMODULE ntdll = GetModuleHandleA("ntdll.dll");
        FARPROC found =
            ntdll != nullptr ? GetProcAddress(ntdll, "NtQueryInformationProcess") : nullptr;
        return reinterpret_cast<QueryInformationProcess>(reinterpret_cast<void*>(found));
    }();
    return query;
}

// Appends `argument` in the ANSI code page with its NUL; false when it does not fit.
bool Append(const wchar_t* argument, size_t length, char* buffer, uint32_t size, uint32_t& used) {
    const int room = static_cast<int>(size - used);
    int written = 0;
    if (length != 0) {
        written = WideCharToMultiByte(CP_ACP, 0, argument, static_cast<int>(length), buffer + used,
                                      room, nullptr, nullptr);
        if (written == 0) return false;
    }
    if (written >= room) return false;
    buffer[used + written] = '\0';
    used += static_cast<uint32_t>(written) + 1;
    return true;
}
}  // namespace

bool Win32Processes::EnumProcesses(uint32_t* ids, uint32_t capacityBytes, uint32_t& bytesReturned) {
    DWORD written = 0;
    BOOL listed = ::EnumProcesses(reinterpret_cast<DWORD*>(ids), capacityBytes, &written);
    bytesReturned = written;
    return listed != FALSE;
}

namespace {
// The base name of `path` (what follows its last '\\'), in the ANSI code page into `name`.
void AnsiBaseName(const wchar_t* path, DWORD length, char* name, int size) {
    DWORD base = 0;
    for (DWORD i = 0; i < length; ++i)
        if (path[i] == L'\\' || path[i] == L'/') base = i + 1;
    const int written = WideCharToMultiByte(CP_ACP, 0, path + base, static_cast<int>(length - base),
                                            name, size - 1, nullptr, nullptr);
    name[written > 0 ? written : 0] = '\0';
}
}  // namespace

ProcessRead Win32Processes::ReadNames(uint32_t id, ProcessNames& names) {
    names.image[0] = '\0';
    names.imageError = 0;
    names.command[0] = '\0';
    names.argumentsLength = 0;
    lastError_ = 0;
    // The idle process and the System process are the kernel's: they run no program.
    if (id == kIdleProcessId || id == kSystemProcessId) return ProcessRead::NoProgram;
    bool full = true;
    HANDLE process = ::OpenProcess(PROCESS_QUERY_INFORMATION | PROCESS_VM_READ, FALSE, id);
    if (process == nullptr) {
        // Another user's, an elevated or a protected process: the image name and the command
        // line need only limited access.
        full = false;
        const DWORD error = ::GetLastError();
        if (error == ERROR_INVALID_PARAMETER) return ProcessRead::Ended;
        process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id);
        if (process == nullptr) {
            lastError_ = ::GetLastError();
            return lastError_ == ERROR_INVALID_PARAMETER ? ProcessRead::Ended
                                                         : ProcessRead::Unreadable;
        }
    }
    if (full) ModuleBaseName(process, names);
    if (names.image[0] == '\0') ImageBaseName(process, names);
    names.argumentsLength = Arguments(process, names.arguments, sizeof names.arguments);
    ::CloseHandle(process);
    return ProcessRead::Read;
}

void Win32Processes::ModuleBaseName(void* process, ProcessNames& names) {
    HMODULE modules[kModuleSlots] = {};
    DWORD needed = 0;
    // No module list (a process of another bitness, or one still starting): the image name
    // below names it.
    if (!::EnumProcessModules(process, modules, sizeof modules, &needed)) return;
    DWORD length = ::GetModuleBaseNameA(process, modules[0], names.image, sizeof names.image);
    if (length == 0) {
        names.imageError = ::GetLastError();
        lastError_ = names.imageError;
        return;
    }
    // A name longer than the buffer is cut; some systems leave it unterminated then.
    if (length >= sizeof names.image) length = sizeof names.image - 1;
    names.image[length] = '\0';
}

void Win32Processes::ImageBaseName(void* process, ProcessNames& names) {
    wchar_t path[kImagePathSize];
    DWORD length = kImagePathSize;
    if (!::QueryFullProcessImageNameW(process, 0, path, &length)) {
        lastError_ = ::GetLastError();
        return;
    }
    AnsiBaseName(path, length, names.image, sizeof names.image);
}

uint32_t Win32Processes::LastError() { return lastError_ != 0 ? lastError_ : ::GetLastError(); }

const wchar_t* Win32Processes::CommandLine(void* process, uint32_t& length) {
    const QueryInformationProcess query = NativeQuery();
    if (query == nullptr) return nullptr;
    if (query_.size() < kFirstQuerySize) query_.resize(kFirstQuerySize);
    for (;;) {
        ULONG needed = 0;
        const LONG status = query(process, kProcessCommandLineInformation, query_.data(),
                                  static_cast<ULONG>(query_.size()), &needed);
        if (status >= 0) break;
        const bool tooSmall = status == kStatusInfoLengthMismatch ||
                              status == kStatusBufferTooSmall || status == kStatusBufferOverflow;
        // Older systems refuse the information class itself: the process shows no arguments.
        if (!tooSmall || needed <= query_.size() || needed > kLargestQuerySize) return nullptr;
        query_.resize(needed);
    }
    const auto* text = reinterpret_cast<const CountedWideText*>(query_.data());
    if (text->characters == nullptr) return nullptr;
    length = text->lengthBytes / sizeof(wchar_t);
    return text->characters;
}

uint32_t Win32Processes::Arguments(void* process, char* buffer, uint32_t size) {
    uint32_t length = 0;
    const wchar_t* line = CommandLine(process, length);
    if (line == nullptr || length == 0 || size == 0) return 0;
    if (argument_.size() < length) argument_.resize(length);
    uint32_t used = 0;
    SplitCommandLine(line, length, argument_.data(), [&](const wchar_t* argument, size_t n) {
        return Append(argument, n, buffer, size, used);
    });
    return used;
}
