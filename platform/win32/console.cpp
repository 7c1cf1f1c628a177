// Win32Console: the C runtime's standard streams, flushed after each text, and the console's
// control events, which the system delivers on a thread of its own.
#include "platform/win32/console.h"

#include "platform/win32/windows_api.h"

#include <cstdio>

namespace {

// Set once before the handler is installed; only read afterwards.
void (*stopTarget)() = nullptr;
// Signalled when the direct run's tear-down is done; manual reset, never closed.
HANDLE runServed = nullptr;

// After a closed window or a logoff the system ends the process once the handler returns, or
// after a few seconds of its own whatever the handler does; the tear-down is waited for within
// that time. Ctrl+C and Ctrl+Break leave the process to end by itself.
constexpr DWORD kTearDownWaitMs = 10000;

BOOL WINAPI ConsoleControl(DWORD event) {
    // While the system itself shuts down (our own count-down run out among others), a stop would
    // cancel what may be the shutdown under way: the system ends the process as it does by
    // default.
    if (::GetSystemMetrics(SM_SHUTTINGDOWN) != 0) return FALSE;
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: stopTarget(); return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
        stopTarget();
        ::WaitForSingleObject(runServed, kTearDownWaitMs);
        return TRUE;
    default: return FALSE;  // the system's shutdown: its default handling
    }
}

}  // namespace

void Win32Console::WriteOut(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void Win32Console::WriteErr(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

void Win32Console::CatchStopRequests(void (*onStop)()) {
    if (onStop == nullptr || stopTarget != nullptr) return;
    stopTarget = onStop;
    runServed = ::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(ConsoleControl, TRUE);
}

void Win32Console::StopRequestsServed() {
    if (runServed != nullptr) ::SetEvent(runServed);
}
