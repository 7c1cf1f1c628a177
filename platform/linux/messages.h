// LinuxMessages: a message queue per thread, keyed by the kernel's thread id (the id that
// GetCurrentThreadId reports on Linux), with timers that post WM_TIMER to the thread that set
// them. Every call may be made from any thread. Timer deadlines are points of the given Clock's
// MonotonicMs, waited for at its RealInstant: real time with LinuxClock, faster with a clock
// whose milliseconds run faster (the tests'). The shortest period is 10 ms.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "platform/clock.h"
#include "platform/messages.h"

class LinuxMessages : public Messages {
public:
    explicit LinuxMessages(Clock& clock) : clock_(clock) {}

    int GetMessage(ThreadMessage& message) override;
    void DispatchMessage(const ThreadMessage& message) override;
    bool PostThreadMessage(uint32_t threadId, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) override;
    uintptr_t SetTimer(uintptr_t eventId, uint32_t periodMs) override;
    bool KillTimer(uintptr_t timerId) override;
    // A thread's queue is made at the first post to it: nothing to open.
    void OpenQueue() override {}

private:
    struct Queue {
        std::deque<ThreadMessage> posted;
        std::condition_variable wake;  // a post, or a change of this thread's timers
    };
    struct Timer {
        uint32_t threadId;
        uint64_t periodMs;
        uint64_t deadlineMs;  // on clock_'s MonotonicMs scale
    };

    using TimerMap = std::map<uintptr_t, Timer>;

    Queue* FindQueue(uint32_t threadId);
    Queue& OwnQueue(uint32_t threadId);
    TimerMap::iterator EarliestTimer(uint32_t threadId);  // end() when the thread has none

    Clock& clock_;
    std::mutex lock_;
    std::map<uint32_t, std::unique_ptr<Queue>> queues_;
    TimerMap timers_;
    uintptr_t nextTimerId_ = 1;
};
