// Clocks for the message queue's tests: one that runs a fixed number of times faster than real
// time, and one whose time moves only when the test says so. Both keep milliseconds alone.
#pragma once

#include <unistd.h>

#include <atomic>
#include <chrono>

#include "platform/clock.h"

inline uint32_t KernelThreadId() { return static_cast<uint32_t>(gettid()); }

// A clock of milliseconds alone, for a queue's timers: it keeps no calendar, so its local time is
// the empty record at every instant and its instant is always 0.
class MillisecondsClock : public Clock {
public:
    void GetLocalTime(LocalTime& now) override { now = LocalTime{}; }
    void GetLocalTimeAfter(uint32_t, LocalTime& at) override { at = LocalTime{}; }
    int64_t InstantNow() override { return 0; }
    void LocalTimeOf(int64_t, LocalTime& at) override { at = LocalTime{}; }
};

// Clock time = real time since construction times `speed`.
class ScaledClock : public MillisecondsClock {
public:
    explicit ScaledClock(uint64_t speed)
        : speed_(speed), start_(std::chrono::steady_clock::now()) {}
    uint32_t GetTickCount() override { return static_cast<uint32_t>(MonotonicMs()); }
    uint64_t MonotonicMs() override {
        const auto real = std::chrono::steady_clock::now() - start_;
        return static_cast<uint64_t>(
                   std::chrono::duration_cast<std::chrono::nanoseconds>(real).count()) *
               speed_ / 1000000u;
    }
    std::chrono::steady_clock::time_point RealInstant(uint64_t monotonicMs) override {
        // Rounded up, so that the clock has reached the point once the instant has come.
        const uint64_t ns = (monotonicMs * 1000000u + speed_ - 1) / speed_;
        return start_ + std::chrono::nanoseconds(ns);
    }
    void Sleep(uint32_t) override {}

private:
    uint64_t speed_;
    std::chrono::steady_clock::time_point start_;
};

// Time stands still until Set; a wait for a later point sleeps until something wakes it.
class ManualClock : public MillisecondsClock {
public:
    uint32_t GetTickCount() override { return static_cast<uint32_t>(now_.load()); }
    uint64_t MonotonicMs() override { return now_.load(); }
    std::chrono::steady_clock::time_point RealInstant(uint64_t monotonicMs) override {
        const auto real = std::chrono::steady_clock::now();
        return monotonicMs <= now_.load() ? real : real + std::chrono::hours(1);
    }
    void Sleep(uint32_t) override {}
    void Set(uint64_t ms) { now_ = ms; }

private:
    std::atomic<uint64_t> now_{0};
};
