// FakeMessages: a scripted queue. GetMessage hands out the messages the test enqueued (and those
// posted meanwhile, when deliverPosts is set) in order, then WM_QUIT (0) once the queue is empty.
// Scripted results (-1 for an error) can be put in the queue too. Dispatches, posts and timers are
// recorded.
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/messages.h"

class FakeMessages : public Messages {
public:
    struct Post {
        uint32_t threadId;
        ThreadMessage message;
    };
    struct Entry {
        int result;  // what GetMessage returns for it: 0 for WM_QUIT, 1 otherwise, or a scripted -1
        ThreadMessage message;
    };

    void Enqueue(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) {
        queue.push_back({message == kWmQuit ? 0 : 1, {message, wParam, lParam}});
    }
    void EnqueueTick(int count = 1) {
        for (int i = 0; i < count; ++i) Enqueue(kWmTimer, timerId);
    }
    void EnqueueError() { queue.push_back({-1, {}}); }

    int GetMessage(ThreadMessage& message) override {
        ++gets;
        if (queue.empty()) {
            message = {kWmQuit, 0, 0};
            return 0;
        }
        const Entry entry = queue.front();
        queue.pop_front();
        message = entry.message;
        return entry.result;
    }
    void DispatchMessage(const ThreadMessage& message) override { dispatched.push_back(message); }
    bool PostThreadMessage(uint32_t threadId, uint32_t message, uintptr_t wParam,
                           intptr_t lParam) override {
        posts.push_back({threadId, {message, wParam, lParam}});
        if (failPosts) return false;
        if (deliverPosts) queue.push_back({message == kWmQuit ? 0 : 1, {message, wParam, lParam}});
        return true;
    }
    uintptr_t SetTimer(uintptr_t eventId, uint32_t periodMs) override {
        timersSet.push_back({eventId, periodMs});
        return timerId;
    }
    bool KillTimer(uintptr_t id) override {
        timersKilled.push_back(id);
        return true;
    }
    // The scripted queue is there from the start.
    void OpenQueue() override {}

    struct TimerRequest {
        uintptr_t eventId;
        uint32_t periodMs;
    };
    std::deque<Entry> queue;
    std::vector<ThreadMessage> dispatched;
    std::vector<Post> posts;
    std::vector<TimerRequest> timersSet;
    std::vector<uintptr_t> timersKilled;
    uintptr_t timerId = 7;     // what SetTimer returns; 0 scripts a failure
    bool deliverPosts = true;  // posts join the queue, as they do on the loop's own thread
    bool failPosts = false;
    int gets = 0;
};
