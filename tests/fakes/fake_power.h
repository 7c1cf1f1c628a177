// FakePower: records the privilege calls and the shutdown requests in order; the request's
// failure, the privilege's result and the shutdown lock can be scripted. onPrivilege runs inside
// the privilege call, so a test can look at what was done before it.
#pragma once

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "platform/power.h"

class FakePower : public Power {
public:
    bool EnableShutdownPrivilege() override {
        calls.push_back("EnableShutdownPrivilege");
        if (onPrivilege) onPrivilege();
        return privilegeResult;
    }
    uint32_t ExitWindows(uint32_t flags, uint32_t reason) override {
        calls.push_back("ExitWindows(" + std::to_string(flags) + "," + std::to_string(reason) +
                        ")");
        return failWith;
    }
    const char* RequestName(uint32_t flags) override {
        namedFlags.push_back(flags);
        return "ExitWindowsEx()";
    }

    uint32_t ScheduleShutdown(uint32_t flags, uint32_t seconds, const char* message) override {
        calls.push_back("ScheduleShutdown(" + std::to_string(flags) + "," +
                        std::to_string(seconds) + ")");
        notices.push_back(message);
        if (scheduleFailWith == 0) pending = PendingShutdown::Own;
        return scheduleFailWith;
    }
    uint32_t CancelShutdown() override {
        calls.push_back("CancelShutdown");
        pending = PendingShutdown::None;
        return cancelFailWith;
    }
    uint32_t EndCountDown() override {
        calls.push_back("EndCountDown");
        return cancelFailWith;
    }
    PendingShutdown QueryPendingShutdown() override { return pending; }
    const char* CancelCommand() override { return "shutdown -c"; }
    const char* ScheduleName() override { return "shutdown"; }
    bool CanWakeFromPowerOff() override { return canWake; }
    uint32_t SetWakeAlarm(const LocalTime& at) override {
        char text[64];
        std::snprintf(text, sizeof text, "SetWakeAlarm(%04d.%02d.%02d %02d:%02d)", at.year,
                      at.month, at.day, at.hour, at.minute);
        calls.push_back(text);
        return wakeFailWith;
    }

    LockQuery QueryShutdownLock(ShutdownLock& out) override {
        ++lockQueries;
        if (lockAnswer == LockQuery::Held) out = lock;
        return lockAnswer;
    }
    // The scripted requests answer at once: nothing is in progress for a stop to end.
    void Interrupt() override {}

    LockQuery lockAnswer = LockQuery::None;  // what QueryShutdownLock answers
    ShutdownLock lock;                       // the lock it reports when Held
    int lockQueries = 0;
    bool privilegeResult = true;
    // The scheduled shutdown pending: a test clears it as a user would, or puts another's.
    PendingShutdown pending = PendingShutdown::None;
    bool canWake = true;
    uint32_t scheduleFailWith = 0;
    uint32_t wakeFailWith = 0;
    uint32_t cancelFailWith = 0;  // nonzero: CancelShutdown answers with this code
    std::vector<std::string> notices;
    uint32_t failWith = 0;  // nonzero: ExitWindows fails with this code
    std::function<void()> onPrivilege;
    std::vector<std::string> calls;
    std::vector<uint32_t> namedFlags;
};
