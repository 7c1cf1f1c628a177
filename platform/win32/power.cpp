// Win32Power: enables SeShutdownPrivilege in the process's own token, then asks the system to
// shut down or restart.
#include "platform/win32/power.h"

#include "platform/win32/windows_api.h"

bool Win32Power::EnableShutdownPrivilege() {
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_ADJUST_PRIVILEGES, &token)) return false;
    TOKEN_PRIVILEGES privileges = {};
    privileges.PrivilegeCount = 1;
    privileges.Privileges[0].Attributes = SE_PRIVILEGE_ENABLED;
    bool enabled = false;
    if (::LookupPrivilegeValueA(nullptr, "SeShutdownPrivilege", &privileges.Privileges[0].Luid)) {
        BOOL adjusted = ::AdjustTokenPrivileges(token, FALSE, &privileges, 0, nullptr, nullptr);
        // The call succeeds also when the token does not hold the privilege; the last error
        // then says ERROR_NOT_ALL_ASSIGNED.
        enabled = adjusted && ::GetLastError() == ERROR_SUCCESS;
    }
    ::CloseHandle(token);
    return enabled;
}

uint32_t Win32Power::ScheduleShutdown(uint32_t flags, uint32_t seconds, const char* message) {
    // A planned shutdown of the "other" reason; the forced kinds close applications without
    // asking them, as ExitWindowsEx's force flag does.
    constexpr DWORD kReasonPlannedOther =
        0x80000000;  // SHTDN_REASON_FLAG_PLANNED, major/minor other
    const BOOL force = (flags & kEwxForce) != 0;
    const BOOL reboot = (flags & kEwxReboot) != 0;
    if (!::InitiateSystemShutdownExA(nullptr, const_cast<char*>(message), seconds, force, reboot,
                                     kReasonPlannedOther))
        return ::GetLastError();
    countingDown_ = true;
    return 0;
}

uint32_t Win32Power::CancelShutdown() {
    if (!::AbortSystemShutdownA(nullptr)) return ::GetLastError();
    countingDown_ = false;
    return 0;
}

// The service's own request follows at once: the count-down must not act by itself meanwhile.
uint32_t Win32Power::EndCountDown() {
    if (!countingDown_) return 0;
    countingDown_ = false;
    return ::AbortSystemShutdownA(nullptr) ? 0 : ::GetLastError();
}

uint32_t Win32Power::ExitWindows(uint32_t flags, uint32_t reason) {
    if (::ExitWindowsEx(flags, reason)) return 0;
    return ::GetLastError();
}
