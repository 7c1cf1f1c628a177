// Win32Runtime: the process's own path, directory, command line and ids.
#include "platform/win32/runtime.h"

#include "platform/win32/windows_api.h"

uint32_t Win32Runtime::GetModuleFileName(char* buffer, uint32_t size) {
    if (size == 0) return 0;
    DWORD length = ::GetModuleFileNameA(nullptr, buffer, size);
    if (length >= size) length = size - 1;  // older systems leave a cut path unterminated
    buffer[length] = '\0';
    return length;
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
