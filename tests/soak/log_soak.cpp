// vespera-log-soak: the service's core in a direct run on a fast clock, with the real log file.
// Everything is the Linux platform but the clock, which starts at a chosen local time and runs
// `speed` times faster, and the power switch, which only records: the soak lets the scheduler
// write many days of its log beside this program, so that the log rotates as it would over weeks,
// and then ends the loop through the normal tear-down.
//
//   vespera-log-soak --start "YYYY-MM-DD HH:MM" --speed N --steps N
//
// The settings file is the one beside this program (vespera-log-soak.ini), as for the service.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "platform/linux/linux_platform.h"
#include "programs/rehearse/calendar_time.h"
#include "service/service_module.h"
#include "tests/fakes/zoneless_clock.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// Local time runs from `start` at `speed` times real time; so do the milliseconds and sleeps.
// It keeps no time zone: its calendar counts its local time as UTC.
class FastClock : public ZonelessClock {
public:
    FastClock(std::chrono::sys_seconds start, uint32_t speed)
        : start_(start), speed_(speed), origin_(SteadyClock::now()) {}

    void GetLocalTime(LocalTime& now) override {
        ToLocalTime(start_ + std::chrono::milliseconds(static_cast<int64_t>(MonotonicMs())), now);
    }
    uint32_t GetTickCount() override { return static_cast<uint32_t>(MonotonicMs()); }
    uint64_t MonotonicMs() override {
        const auto elapsed =
            std::chrono::duration_cast<std::chrono::microseconds>(SteadyClock::now() - origin_);
        return static_cast<uint64_t>(elapsed.count()) * speed_ / 1000;
    }
    SteadyClock::time_point RealInstant(uint64_t monotonicMs) override {
        return origin_ + std::chrono::microseconds(monotonicMs * 1000 / speed_);
    }
    void Sleep(uint32_t ms) override {
        std::this_thread::sleep_for(std::chrono::microseconds(uint64_t{ms} * 1000 / speed_));
    }

private:
    std::chrono::sys_seconds start_;
    uint64_t speed_;
    SteadyClock::time_point origin_;
};

// Records the shutdown requests instead of making them.
class RecordingPower : public Power {
public:
    bool EnableShutdownPrivilege() override { return true; }
    uint32_t ExitWindows(uint32_t, uint32_t) override {
        ++requests;
        return 0;
    }
    const char* RequestName(uint32_t) override { return "recorded shutdown request"; }
    uint32_t ScheduleShutdown(uint32_t, uint32_t, const char*) override {
        ++requests;
        return 0;
    }
    uint32_t CancelShutdown() override { return 0; }
    uint32_t EndCountDown() override { return 0; }
    PendingShutdown QueryPendingShutdown() override { return PendingShutdown::Own; }
    const char* CancelCommand() override { return "cancel"; }
    const char* ScheduleName() override { return "recorded scheduled shutdown"; }
    bool CanWakeFromPowerOff() override { return false; }
    uint32_t SetWakeAlarm(const LocalTime&) override { return 0; }
    LockQuery QueryShutdownLock(ShutdownLock&) override { return LockQuery::None; }
    void Interrupt() override {}
    uint32_t requests = 0;
};

bool ParseStart(const char* text, std::chrono::sys_seconds& start) {
    int year, month, day, hour, minute;
    if (std::sscanf(text, "%d-%d-%d %d:%d", &year, &month, &day, &hour, &minute) != 5) return false;
    using namespace std::chrono;
    const year_month_day date{std::chrono::year{year} / month / day};
    if (!date.ok() || hour < 0 || hour > 23 || minute < 0 || minute > 59) return false;
    start = sys_days{date} + hours{hour} + minutes{minute};
    return true;
}

struct Options {
    std::chrono::sys_seconds start{};
    uint32_t speed = 0;
    uint32_t steps = 0;
};

bool ParseOptions(int argc, char** argv, Options& options) {
    bool haveStart = false;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--start") == 0) {
            haveStart = ParseStart(argv[i + 1], options.start);
        } else if (std::strcmp(argv[i], "--speed") == 0) {
            options.speed = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        } else if (std::strcmp(argv[i], "--steps") == 0) {
            options.steps = static_cast<uint32_t>(std::strtoul(argv[i + 1], nullptr, 10));
        } else {
            return false;
        }
    }
    return haveStart && options.speed > 0 && options.steps > 0 && argc % 2 == 1;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::fprintf(stderr, "usage: %s --start \"YYYY-MM-DD HH:MM\" --speed N --steps N\n",
                     argv[0]);
        return 2;
    }
    static LinuxPlatform real;
    real.runtime.SetArguments(argc, argv);
    static FastClock clock(options.start, options.speed);
    static LinuxMessages messages(clock);
    static RecordingPower power;
    Platform os{clock,          real.runtime,    real.profile,    real.files,   real.registry,
                real.services,  real.dispatcher, real.eventLog,   real.console, power,
                real.processes, real.icmp,       messages,        real.strings, real.text,
                real.dialogs,   real.com, real.loadCounters,        real.os.instance};
    static ServiceModule module(os);
    theModule = &module;
    module.ServiceModuleInit(kObjectMap, os.instance, kStringServiceName, LibraryIdGuid);
    module.runningAsService = false;

    // The quit comes half a step after the last step's tick, through the normal tear-down.
    const uint64_t endMs = uint64_t{options.steps} * 60000 + 30000;
    std::thread stopper([&] {
        std::this_thread::sleep_until(clock.RealInstant(endMs));
        while (!module.RequestStop()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    });
    module.RunScheduler();
    stopper.join();
    std::printf("log soak: %u steps, %u shutdown requests recorded\n", module.lapMinutes,
                power.requests);
    return 0;
}
