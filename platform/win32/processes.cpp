// Win32Processes: PSAPI over the kernel's process handles.
#include "platform/win32/processes.h"

#include "platform/win32/windows_api.h"

#include <psapi.h>
#undef GetModuleBaseName

namespace {
// The module list asked for: 64 entries, of which the first, the executable's, is used.
constexpr int kModuleSlots = 64;

HANDLE Process(Handle process) { return reinterpret_cast<HANDLE>(process); }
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

uint32_t Win32Processes::GetModuleBaseName(Handle process, Handle module, char* name, uint32_t size) {
    if (size == 0) return 0;
    DWORD length = ::GetModuleBaseNameA(Process(process), reinterpret_cast<HMODULE>(module), name, size);
    if (length == 0) return 0;
    // A name longer than the buffer is cut; some systems leave it unterminated then.
    if (length >= size) length = size - 1;
    name[length] = '\0';
    return length;
}

void Win32Processes::CloseHandle(Handle process) { ::CloseHandle(Process(process)); }

uint32_t Win32Processes::LastError() { return ::GetLastError(); }
