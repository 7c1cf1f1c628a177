// The stand-in logind that the benchmarks ask (tests/integration/fake_logind_bus.h: a private
// dbus-daemon of the run's own, named to this process and the programs it starts as the system
// bus): one for the whole run, with three shutdown locks none of which blocks and ten idle
// sessions. A lock query, as the service makes it on a machine booted with systemd, goes to it
// once VESPERA_SYSTEMD_RUNTIME names a directory that exists.
#pragma once

#include <cstdlib>
#include <memory>
#include <string>

#include "tests/integration/fake_logind_bus.h"

constexpr int kStandInSessions = 10;

inline FakeLogindBus& StandInLogind() {
    static std::unique_ptr<FakeLogindBus> logind = [] {
        auto made = std::make_unique<FakeLogindBus>();
        made->inhibitors = {{"sleep", "a", "x", "delay", 0, 10},
                            {"shutdown", "b", "y", "delay", 0, 11},
                            {"idle", "c", "z", "block", 0, 12}};
        for (int i = 0; i < kStandInSessions; ++i) {
            FakeSession s;
            s.id = std::to_string(i + 1);
            s.user = "user" + s.id;
            s.idleHint = true;
            s.idleSinceMonotonic = FakeNowUsec(CLOCK_MONOTONIC) - 3600u * 1000000u;
            s.idleSince = FakeNowUsec(CLOCK_REALTIME) - 3600u * 1000000u;
            made->sessions.push_back(s);
        }
        if (!made->ok() || !made->Start()) std::abort();
        return made;
    }();
    return *logind;
}

// The stand-in, and the lock query asked of it as on a machine booted with systemd.
inline void AskStandInForLocks() {
    StandInLogind();
    setenv("VESPERA_SYSTEMD_RUNTIME", "/", 1);
}
