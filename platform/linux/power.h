// LinuxPower: the shutdown request as `systemctl reboot` or `systemctl poweroff`, the plain
// kinds with --check-inhibitors=yes, the forced kinds with --ignore-inhibitors. systemctl is found
// on PATH and run directly with an argument vector, never through a shell; the call waits for its
// exit status, at most kRequestLimitMs. The service runs as root, so there is no privilege to
// enable.
#pragma once

#include "platform/power.h"

// The RTC's wake alarm, the one file of /sys that the service writes.
constexpr char kWakeAlarmPath[] = "/sys/class/rtc/rtc0/wakealarm";

class LinuxPower : public Power {
public:
    bool EnableShutdownPrivilege() override { return true; }
    // 0 when systemctl exited with 0; else its exit status, 128 plus the signal that ended it,
    // or the errno of a systemctl that could not be started or waited for.
    uint32_t ExitWindows(uint32_t flags, uint32_t reason) override;
    const char* RequestName(uint32_t flags) override;

    // The announcement, asked of logind on the run's bus connection: SetWallMessage with the message, then ScheduleShutdown of
    // "dry-poweroff" or "dry-reboot" at now plus `seconds`; logind tells every terminal, and
    // `shutdown -c` cancels it. logind's schedule file is /run/systemd/shutdown/scheduled, or the
    // file that VESPERA_SHUTDOWN_SCHEDULE names; the mark, the schedule's time (USEC=), is
    // /run/vespera/scheduled, or the file that VESPERA_OWN_SCHEDULE names.
    uint32_t ScheduleShutdown(uint32_t flags, uint32_t seconds, const char* message) override;
    uint32_t CancelShutdown() override;
    uint32_t EndCountDown() override { return 0; }
    PendingShutdown QueryPendingShutdown() override;
    const char* CancelCommand() override { return "shutdown -c"; }
    const char* ScheduleName() override { return "logind ScheduleShutdown"; }

    // The RTC's wakealarm: /sys/class/rtc/rtc0/wakealarm, or the file that VESPERA_RTC_WAKEALARM
    // names; its time base from /etc/adjtime, or the file that VESPERA_ADJTIME names.
    bool CanWakeFromPowerOff() override { return true; }
    uint32_t SetWakeAlarm(const LocalTime& at) override;
    // logind's inhibitor list, asked on the run's bus connection; None where the system was not booted with
    // systemd (no /run/systemd/system, or the directory that VESPERA_SYSTEMD_RUNTIME names).
    LockQuery QueryShutdownLock(ShutdownLock& lock) override;
    // Kills the helper program running and ends the bus call in progress, and keeps any other
    // from starting but the cancel.
    void Interrupt() override;
};
