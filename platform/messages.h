// Messages: a thread's message queue and its timers (GetMessageA, DispatchMessageA,
// PostThreadMessageA, SetTimer and KillTimer with no window). Every call may be made from any
// thread. Win32Messages is the system's queue, and its timers are the system's, in real time.
// LinuxMessages is a queue of our own per thread, whose timers run on the platform's Clock
// (MonotonicMs), real time with LinuxClock. On both, the messages posted to a thread come
// before its timers' ticks.
#pragma once

#include "platform/types.h"

class Messages {
public:
    virtual ~Messages() = default;
    // GetMessageA(msg, no window, 0, 0): waits for the calling thread's next message.
    // Returns 0 for WM_QUIT, -1 on error, a positive value for any other message.
    virtual int GetMessage(ThreadMessage& message) = 0;
    // DispatchMessageA: hands the message to its window procedure (none for thread messages).
    virtual void DispatchMessage(const ThreadMessage& message) = 0;
    // PostThreadMessageA: queues the message for thread `threadId`; false on failure.
    virtual bool PostThreadMessage(uint32_t threadId, uint32_t message, uintptr_t wParam,
                                   intptr_t lParam) = 0;
    // SetTimer(NULL, eventId, periodMs, NULL): a timer that posts WM_TIMER with its id as wParam
    // to the calling thread's queue every period, at most one pending at a time. Returns the new
    // timer's id, 0 on failure.
    virtual uintptr_t SetTimer(uintptr_t eventId, uint32_t periodMs) = 0;
    // KillTimer(NULL, id): stops the timer; true on success.
    virtual bool KillTimer(uintptr_t timerId) = 0;
    // Makes the calling thread's queue exist, so that a post to it succeeds from now on
    // (Windows makes a thread's queue only at its first message call: PeekMessageA, no removal).
    // LinuxMessages makes a thread's queue at the first post: nothing to do.
    virtual void OpenQueue() = 0;
};
