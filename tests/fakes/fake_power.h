// FakePower: records the privilege calls and the shutdown requests in order; the request's
// failure, the privilege's result and the shutdown lock can be scripted. onPrivilege runs inside the privilege
// call, so a test can look at what was done before it.
#pragma once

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
        calls.push_back("ExitWindows(" + std::to_string(flags) + "," + std::to_string(reason) + ")");
        return failWith;
    }
    const char* RequestName(uint32_t flags) override {
        namedFlags.push_back(flags);
        return "ExitWindowsEx()";
    }

    LockQuery QueryShutdownLock(ShutdownLock& out) override {
        ++lockQueries;
        if (lockAnswer == LockQuery::Held) out = lock;
        return lockAnswer;
    }

    LockQuery lockAnswer = LockQuery::None;  // what QueryShutdownLock answers
    ShutdownLock lock;                       // the lock it reports when Held
    int lockQueries = 0;
    bool privilegeResult = true;
    uint32_t failWith = 0;  // nonzero: ExitWindows fails with this code
    std::function<void()> onPrivilege;
    std::vector<std::string> calls;
    std::vector<uint32_t> namedFlags;
};
