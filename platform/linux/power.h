// LinuxPower: the shutdown request as `systemctl reboot` or `systemctl poweroff`, the plain
// kinds with --check-inhibitors=yes, the forced kinds with --ignore-inhibitors. systemctl is found
// on PATH and run directly with an argument vector, never through a shell; the call waits for its
// exit status. The service runs as root, so there is no privilege to enable.
#pragma once

#include "platform/power.h"

class LinuxPower : public Power {
public:
    bool EnableShutdownPrivilege() override { return true; }
    // 0 when systemctl exited with 0; else its exit status, 128 plus the signal that ended it,
    // or the errno of a systemctl that could not be started or waited for.
    uint32_t ExitWindows(uint32_t flags, uint32_t reason) override;
    const char* RequestName(uint32_t flags) override;

    // `shutdown -P|-r +minutes message`: logind keeps the schedule, tells every terminal, and
    // `shutdown -c` cancels it. The schedule file is /run/systemd/shutdown/scheduled, or the file
    // that VESPERA_SHUTDOWN_SCHEDULE names (tests).
    uint32_t ScheduleShutdown(uint32_t flags, uint32_t minutes, const char* message) override;
    uint32_t CancelShutdown() override;
    bool ShutdownPending() override;
    const char* CancelCommand() override { return "shutdown -c"; }
    const char* ScheduleName() override { return "shutdown"; }

    // The RTC's wakealarm: /sys/class/rtc/rtc0/wakealarm, or the file that VESPERA_RTC_WAKEALARM
    // names; its time base from /etc/adjtime, or the file that VESPERA_ADJTIME names.
    bool CanWakeFromPowerOff() override { return true; }
    uint32_t SetWakeAlarm(const LocalTime& at) override;
    // logind's inhibitor list, asked through busctl.
    LockQuery QueryShutdownLock(ShutdownLock& lock) override;
};
