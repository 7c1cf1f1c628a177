// RehearsalClock: the local time of a rehearsal, made of its steps alone. Step k falls at the
// start plus k minutes; while a step runs, its local time moves on by the real time the step
// has taken, one to one, so a probe's real time-out shows as it would in the service's log;
// between steps (and before the first, and after the last) the local time stands still, so the
// start-up, the reading of the settings and the real wait between steps take no rehearsal time.
// The same settings and start thus give the same local times on every run, at every speed.
// The milliseconds, the tick count and Sleep are the native clock's own real time, as the probes
// measure and wait in real time against real processes and hosts. The steps are instants, a
// minute apart; their local time is the native clock's calendar, through the time zone's rules
// as they stand at each reading: on the night the clocks go forward the skipped hour never comes,
// on the night they go back the repeated hour comes twice, and a zone changed while the
// rehearsal runs is taken at the next reading.
#pragma once

#include <chrono>
#include <cstdint>
#include <mutex>

#include "platform/clock.h"

class RehearsalClock : public Clock {
public:
    // `start` is the instant at which the rehearsal starts.
    RehearsalClock(Clock& native, std::chrono::sys_seconds start);

    void GetLocalTime(LocalTime& now) override;
    // The step's instant `minutes` later, in the native clock's local time of that moment.
    void GetLocalTimeAfter(uint32_t minutes, LocalTime& at) override;
    uint32_t GetTickCount() override;
    uint64_t MonotonicMs() override;
    std::chrono::steady_clock::time_point RealInstant(uint64_t monotonicMs) override;
    void Sleep(uint32_t ms) override;
    int64_t InstantNow() override;
    void LocalTimeOf(int64_t instant, LocalTime& at) override;

    // The step of minute `minute` (the start plus that many minutes) begins now.
    void BeginMinuteStep(uint64_t minute);
    // A step that follows the last one at once begins now, at the local time where it ended.
    void BeginFollowingStep();
    // The step in progress has ended: the local time stands still until the next one begins.
    void EndStep();

private:
    using Instant = std::chrono::sys_time<std::chrono::milliseconds>;
    Instant NowLocked();

    Clock& native_;
    const std::chrono::sys_seconds start_;
    std::mutex lock_;       // the log reads the time from any thread
    Instant stepTime_;      // the local time at which the running step began, or where time stands
    bool running_ = false;  // a step is in progress
    uint64_t stepBeganMs_ = 0;  // the native milliseconds at which it began
};

// The instant at which the local time (through the system's time zone) is the given one; a
// time that the clocks skip is taken as the system's calendar moves it (an hour on), one that
// they show twice as the system chooses.
std::chrono::sys_seconds InstantOfLocalTime(int year, int month, int day, int hour, int minute);
