// Win32Messages: thread messages only; no window exists, so a timer without a window posts its
// WM_TIMER to the queue of the thread that created it.
#include "platform/win32/messages.h"

#include "platform/win32/windows_api.h"

int Win32Messages::GetMessage(ThreadMessage& message) {
    MSG taken = {};
    BOOL result = ::GetMessageA(&taken, nullptr, 0, 0);
    message.message = taken.message;
    message.wParam = taken.wParam;
    message.lParam = taken.lParam;
    return result;
}

void Win32Messages::DispatchMessage(const ThreadMessage& message) {
    MSG dispatched = {};
    dispatched.message = message.message;
    dispatched.wParam = message.wParam;
    dispatched.lParam = message.lParam;
    ::DispatchMessageA(&dispatched);
}

bool Win32Messages::PostThreadMessage(uint32_t threadId, uint32_t message, uintptr_t wParam,
                                      intptr_t lParam) {
    return ::PostThreadMessageA(threadId, message, wParam, lParam) != FALSE;
}

uintptr_t Win32Messages::SetTimer(uintptr_t eventId, uint32_t periodMs) {
    return ::SetTimer(nullptr, eventId, periodMs, nullptr);
}

bool Win32Messages::KillTimer(uintptr_t timerId) { return ::KillTimer(nullptr, timerId) != FALSE; }

void Win32Messages::OpenQueue() {
    MSG peeked = {};
    ::PeekMessageA(&peeked, nullptr, WM_USER, WM_USER, PM_NOREMOVE);
}
