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

HANDLE Process(Handle process) { return reinterpret_cast<HANDLE>(process); }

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

Handle Win32Processes::OpenProcess(uint32_t access, uint32_t processId) {
    return reinterpret_cast<Handle>(::OpenProcess(access, FALSE, processId));
}

bool Win32Processes::FirstModule(Handle process, Handle& firstModule) {
    HMODULE modules[kModuleSlots] = {};
    DWORD needed = 0;
    if (!::EnumProcessModules(Process(process), modules, sizeof modules, &needed)) return false;
    firstModule = reinterpret_cast<Handle>(modules[0]);
    return true;
}

uint32_t Win32Processes::GetModuleBaseName(Handle process, Handle module, char* name,
                                           uint32_t size) {
    if (size == 0) return 0;
    DWORD length =
        ::GetModuleBaseNameA(Process(process), reinterpret_cast<HMODULE>(module), name, size);
    if (length == 0) return 0;
    // A name longer than the buffer is cut; some systems leave it unterminated then.
    if (length >= size) length = size - 1;
    name[length] = '\0';
    return length;
}

const wchar_t* Win32Processes::CommandLine(Handle process, uint32_t& length) {
    const QueryInformationProcess query = NativeQuery();
    if (query == nullptr) return nullptr;
    if (query_.size() < kFirstQuerySize) query_.resize(kFirstQuerySize);
    for (;;) {
        ULONG needed = 0;
        const LONG status = query(Process(process), kProcessCommandLineInformation, query_.data(),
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

uint32_t Win32Processes::GetArguments(Handle process, char* buffer, uint32_t size) {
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

void Win32Processes::CloseHandle(Handle process) { ::CloseHandle(Process(process)); }

uint32_t Win32Processes::LastError() { return ::GetLastError(); }
