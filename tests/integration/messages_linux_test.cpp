// LinuxMessages: timers that post WM_TIMER on the clock's time, one pending message per timer,
// posts from other threads, and the quit message.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/linux/messages.h"
#include "tests/integration/test_clocks.h"

namespace {

constexpr uint32_t kWmUser = 0x400;

// A thread with a queue of its own: it runs `setUp` (say, SetTimer), waits for Start, then takes
// messages and records each until the quit (recorded as result 0).
class QueueReader {
public:
    struct Taken {
        int result;
        ThreadMessage message;
    };

    QueueReader(LinuxMessages& messages, std::function<void()> setUp = {}) : messages_(messages) {
        thread_ = std::thread([this, setUp] {
            if (setUp) setUp();
            threadId_.set_value(KernelThreadId());
            start_.get_future().wait();
            Read();
        });
        id = threadId_.get_future().get();
    }
    ~QueueReader() {
        if (!started_) Start();
        if (thread_.joinable()) thread_.join();
    }
    void Start() {
        started_ = true;
        start_.set_value();
    }
    void Join() { thread_.join(); }
    // Waits up to 20 s until `count` messages have been taken; all taken so far.
    std::vector<Taken> WaitFor(size_t count) {
        std::unique_lock<std::mutex> hold(lock_);
        changed_.wait_for(hold, std::chrono::seconds(20), [&] { return taken_.size() >= count; });
        return taken_;
    }
    std::vector<Taken> TakenSoFar() {
        std::lock_guard<std::mutex> hold(lock_);
        return taken_;
    }

    uint32_t id = 0;

private:
    void Read() {
        for (;;) {
            ThreadMessage message;
            const int result = messages_.GetMessage(message);
            {
                std::lock_guard<std::mutex> hold(lock_);
                taken_.push_back({result, message});
            }
            changed_.notify_all();
            if (result <= 0) return;
        }
    }

    LinuxMessages& messages_;
    std::promise<uint32_t> threadId_;
    std::promise<void> start_;
    bool started_ = false;
    std::thread thread_;
    std::mutex lock_;
    std::condition_variable changed_;
    std::vector<Taken> taken_;
};

TEST(LinuxMessages, TimerTicksCarryItsIdAndComeNoEarlierThanItsPeriods) {
    ScaledClock clock(60000);  // a minute of clock time per real millisecond
    LinuxMessages messages(clock);
    const uint64_t start = clock.MonotonicMs();
    const uintptr_t id = messages.SetTimer(static_cast<uintptr_t>(-1), 60000);
    ASSERT_NE(id, 0u);
    for (uint64_t tick = 1; tick <= 5; ++tick) {
        ThreadMessage message;
        ASSERT_EQ(messages.GetMessage(message), 1);
        EXPECT_EQ(message.message, kWmTimer);
        EXPECT_EQ(message.wParam, id);
        EXPECT_GE(clock.MonotonicMs() - start, tick * 60000);
    }
    EXPECT_TRUE(messages.KillTimer(id));
    EXPECT_FALSE(messages.KillTimer(id));
}

TEST(LinuxMessages, TimersHaveDistinctIdsAndTheEarlierDeadlineTicksFirst) {
    ManualClock clock;
    LinuxMessages messages(clock);
    const uintptr_t slow = messages.SetTimer(1, 300);
    const uintptr_t fast = messages.SetTimer(1, 100);
    ASSERT_NE(slow, 0u);
    ASSERT_NE(fast, 0u);
    EXPECT_NE(slow, fast);
    clock.Set(300);
    std::vector<uintptr_t> ids;
    for (int i = 0; i < 2; ++i) {
        ThreadMessage message;
        ASSERT_EQ(messages.GetMessage(message), 1);
        ASSERT_EQ(message.message, kWmTimer);
        ids.push_back(message.wParam);
    }
    EXPECT_EQ(ids, (std::vector<uintptr_t>{fast, slow}));
}

TEST(LinuxMessages, ThreadPostsFromAnotherThreadArriveInOrderThenTheQuit) {
    ManualClock clock;
    LinuxMessages messages(clock);
    QueueReader reader(messages);
    ASSERT_NE(reader.id, KernelThreadId());
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(
            messages.PostThreadMessage(reader.id, kWmUser + i, 10 + i, -static_cast<intptr_t>(i)));
    EXPECT_TRUE(messages.PostThreadMessage(reader.id, kWmQuit, 0, 0));
    reader.Start();
    reader.Join();
    const auto taken = reader.TakenSoFar();
    ASSERT_EQ(taken.size(), 4u);
    for (uint32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(taken[i].result, 1);
        EXPECT_EQ(taken[i].message.message, kWmUser + i);
        EXPECT_EQ(taken[i].message.wParam, 10 + i);
        EXPECT_EQ(taken[i].message.lParam, -static_cast<intptr_t>(i));
    }
    EXPECT_EQ(taken[3].result, 0);
}

TEST(LinuxMessages, ThreadBlockedReaderWakesForAPost) {
    ManualClock clock;
    LinuxMessages messages(clock);
    QueueReader reader(messages);
    reader.Start();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let it block first
    EXPECT_TRUE(reader.TakenSoFar().empty());
    EXPECT_TRUE(messages.PostThreadMessage(reader.id, kWmUser, 1, 0));
    EXPECT_EQ(reader.WaitFor(1).size(), 1u);
    EXPECT_TRUE(messages.PostThreadMessage(reader.id, kWmQuit, 0, 0));
    reader.Join();
    EXPECT_EQ(reader.TakenSoFar().back().result, 0);
}

TEST(LinuxMessages, PostsToNoThreadOfThisProcessFail) {
    ManualClock clock;
    LinuxMessages messages(clock);
    EXPECT_FALSE(messages.PostThreadMessage(0, kWmUser, 0, 0));
    EXPECT_FALSE(messages.PostThreadMessage(0x7FFFFFF0u, kWmUser, 0, 0));
}

TEST(LinuxMessages, ThreadMissedPeriodsFoldIntoOnePendingTick) {
    ManualClock clock;
    LinuxMessages messages(clock);
    uintptr_t id = 0;
    QueueReader reader(messages, [&] { id = messages.SetTimer(1, 100); });
    ASSERT_NE(id, 0u);
    clock.Set(550);  // five periods have passed unseen
    reader.Start();
    ASSERT_EQ(reader.WaitFor(1).size(), 1u);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    auto taken = reader.TakenSoFar();
    ASSERT_EQ(taken.size(), 1u);  // one tick, then the reader waits for the clock to reach 600
    EXPECT_EQ(taken[0].message.message, kWmTimer);
    EXPECT_EQ(taken[0].message.wParam, id);

    // At 600 the next tick is due; a post wakes the reader, which takes it first, then the tick.
    clock.Set(600);
    ASSERT_TRUE(messages.PostThreadMessage(reader.id, kWmUser, 0, 0));
    taken = reader.WaitFor(3);
    ASSERT_GE(taken.size(), 3u);
    EXPECT_EQ(taken[1].message.message, kWmUser);
    EXPECT_EQ(taken[2].message.message, kWmTimer);
    EXPECT_EQ(taken[2].message.wParam, id);

    // Killed, the timer ticks no more, however far the clock goes.
    EXPECT_TRUE(messages.KillTimer(id));
    clock.Set(5000);
    ASSERT_TRUE(messages.PostThreadMessage(reader.id, kWmQuit, 0, 0));
    reader.Join();
    taken = reader.TakenSoFar();
    ASSERT_EQ(taken.size(), 4u);
    EXPECT_EQ(taken[3].result, 0);
}

}  // namespace
