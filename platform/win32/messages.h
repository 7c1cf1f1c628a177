// Win32Messages: the thread's message queue and its timers (GetMessageA, DispatchMessageA,
// PostThreadMessageA, SetTimer and KillTimer with no window; PeekMessageA to make the queue).
#pragma once

#include "platform/messages.h"

class Win32Messages : public Messages {
public:
    int GetMessage(ThreadMessage& message) override;
    void DispatchMessage(const ThreadMessage& message) override;
    bool PostThreadMessage(uint32_t threadId, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) override;
    uintptr_t SetTimer(uintptr_t eventId, uint32_t periodMs) override;
    bool KillTimer(uintptr_t timerId) override;
    void OpenQueue() override;
};
