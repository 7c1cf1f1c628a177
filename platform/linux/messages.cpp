// LinuxMessages: per-thread queues and timers over one lock and a condition variable per thread.
// A waiting thread sleeps until a post or its earliest timer's deadline: no polling.
#include "platform/linux/messages.h"

#include <unistd.h>

#include <cstdio>

namespace {

// The platform's shortest timer period, as SetTimer raises shorter ones to it.
constexpr uint64_t kMinimumPeriodMs = 10;

uint32_t CurrentThreadId() { return static_cast<uint32_t>(gettid()); }

// True when `threadId` names a live thread of this process.
bool IsOwnThread(uint32_t threadId) {
    char path[64];
    std::snprintf(path, sizeof path, "/proc/self/task/%u", threadId);
    return access(path, F_OK) == 0;
}

}  // namespace

LinuxMessages::Queue* LinuxMessages::FindQueue(uint32_t threadId) {
    auto it = queues_.find(threadId);
    return it == queues_.end() ? nullptr : it->second.get();
}

LinuxMessages::Queue& LinuxMessages::OwnQueue(uint32_t threadId) {
    std::unique_ptr<Queue>& queue = queues_[threadId];
    if (!queue) queue = std::make_unique<Queue>();
    return *queue;
}

LinuxMessages::TimerMap::iterator LinuxMessages::EarliestTimer(uint32_t threadId) {
    auto earliest = timers_.end();
    for (auto it = timers_.begin(); it != timers_.end(); ++it) {
        if (it->second.threadId != threadId) continue;
        if (earliest == timers_.end() || it->second.deadlineMs < earliest->second.deadlineMs)
            earliest = it;
    }
    return earliest;
}

int LinuxMessages::GetMessage(ThreadMessage& message) {
    const uint32_t self = CurrentThreadId();
    std::unique_lock<std::mutex> hold(lock_);
    Queue& queue = OwnQueue(self);
    for (;;) {
        // Posted messages come before timer messages, as on the reference platform.
        if (!queue.posted.empty()) {
            message = queue.posted.front();
            queue.posted.pop_front();
            return message.message == kWmQuit ? 0 : 1;
        }
        auto earliest = EarliestTimer(self);
        if (earliest == timers_.end()) {
            queue.wake.wait(hold);
            continue;
        }
        const uint64_t now = clock_.MonotonicMs();
        Timer& timer = earliest->second;
        if (timer.deadlineMs <= now) {
            // One pending message per timer: expiries missed meanwhile fold into this one.
            const uint64_t missed = (now - timer.deadlineMs) / timer.periodMs;
            timer.deadlineMs += (missed + 1) * timer.periodMs;
            message = {kWmTimer, earliest->first, 0};
            return 1;
        }
        queue.wake.wait_until(hold, clock_.RealInstant(timer.deadlineMs));
    }
}

void LinuxMessages::DispatchMessage(const ThreadMessage&) {
    // Thread messages have no window, so there is no procedure to hand them to.
}

bool LinuxMessages::PostThreadMessage(uint32_t threadId, uint32_t message, uintptr_t wParam,
                                      intptr_t lParam) {
    std::lock_guard<std::mutex> hold(lock_);
    Queue* queue = FindQueue(threadId);
    if (queue == nullptr) {
        if (threadId == 0 || !IsOwnThread(threadId)) return false;  // no such thread
        queue = &OwnQueue(threadId);
    }
    queue->posted.push_back({message, wParam, lParam});
    queue->wake.notify_one();
    return true;
}

uintptr_t LinuxMessages::SetTimer(uintptr_t, uint32_t periodMs) {
    // With no window the event id is not used: every call makes a new timer with a new id.
    const uint32_t self = CurrentThreadId();
    const uint64_t period = periodMs < kMinimumPeriodMs ? kMinimumPeriodMs : periodMs;
    std::lock_guard<std::mutex> hold(lock_);
    uintptr_t id = nextTimerId_++;
    while (id == 0 || timers_.count(id) != 0) id = nextTimerId_++;
    timers_[id] = Timer{self, period, clock_.MonotonicMs() + period};
    OwnQueue(self).wake.notify_one();
    return id;
}

bool LinuxMessages::KillTimer(uintptr_t timerId) {
    std::lock_guard<std::mutex> hold(lock_);
    auto it = timers_.find(timerId);
    if (it == timers_.end()) return false;
    const uint32_t owner = it->second.threadId;
    timers_.erase(it);
    if (Queue* queue = FindQueue(owner)) queue->wake.notify_one();  // its wait may be shorter now
    return true;
}
