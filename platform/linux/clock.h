// LinuxClock: The Linux implementation. PLACEHOLDER: every call answers as if nothing were there.
#pragma once

#include "platform/clock.h"

class LinuxClock : public Clock {
public:
    void GetLocalTime(LocalTime&) override { }
    uint32_t GetTickCount() override { return 0; }
    uint64_t MonotonicMs() override { return 0; }
    std::chrono::steady_clock::time_point RealInstant(uint64_t) override { return std::chrono::steady_clock::now(); }
    void Sleep(uint32_t) override { }
};
