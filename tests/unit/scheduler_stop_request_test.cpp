// The actions other threads take on the loop: the stop request posts the quit to the recorded
// loop thread only, and a message is the running tick only under the recorded timer's id.
#include <gtest/gtest.h>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

TEST(SchedulerStopRequest, PostsTheQuitToTheLoopThreadOnlyOnceOneIsRecorded) {
    struct Case {
        const char* name;
        uint32_t loopThread;
        bool postFails;
        bool expected;
        size_t posts;
    };
    const Case cases[] = {
        {"no loop yet", 0, false, false, 0},
        {"loop running", 42, false, true, 1},
        {"post refused", 42, true, false, 1},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        ServiceModule module(fake.os);
        module.loopThreadId = c.loopThread;
        module.tickTimerId = 7;
        fake.messages.failPosts = c.postFails;
        EXPECT_EQ(module.RequestStop(), c.expected) << c.name;
        ASSERT_EQ(fake.messages.posts.size(), c.posts) << c.name;
        if (c.posts == 0) continue;
        EXPECT_EQ(fake.messages.posts[0].threadId, c.loopThread) << c.name;
        EXPECT_EQ(fake.messages.posts[0].message.message, kWmQuit) << c.name;
        EXPECT_EQ(module.tickTimerId.load(), 7u) << c.name;  // the step in progress runs on
    }
}

TEST(SchedulerStopRequest, OnlyATimerMessageUnderTheRecordedIdIsTheRunningTick) {
    struct Case {
        const char* name;
        uintptr_t recorded;
        ThreadMessage message;
        bool expected;
    };
    const Case cases[] = {
        {"the running timer's tick", 5, {kWmTimer, 5, 0}, true},
        {"another timer's tick", 5, {kWmTimer, 6, 0}, false},
        {"no timer recorded", 0, {kWmTimer, 0, 0}, false},
        {"the quit under the timer's id", 5, {kWmQuit, 5, 0}, false},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        ServiceModule module(fake.os);
        module.tickTimerId = c.recorded;
        EXPECT_EQ(module.IsRunningTick(c.message), c.expected) << c.name;
    }
}
