// Power: the shutdown privilege and the shutdown request (OpenProcessToken, LookupPrivilegeValueA,
// AdjustTokenPrivileges, ExitWindowsEx). On Linux: systemctl reboot / poweroff, the forced kinds
// with --ignore-inhibitors, run without a shell.
#pragma once

#include "platform/types.h"

constexpr uint32_t kEwxShutdown = 0x01;
constexpr uint32_t kEwxReboot = 0x02;
constexpr uint32_t kEwxForce = 0x04;
constexpr uint32_t kEwxPowerOff = 0x08;

// A shutdown lock that some program holds (systemd-logind's "shutdown" inhibitor in block mode).
struct ShutdownLock {
    char who[64] = {};   // the program that took it, as it named itself
    char why[128] = {};  // the reason it gave
    uint32_t pid = 0;
};

enum class LockQuery { None, Held, Unknown };

class Power {
public:
    virtual ~Power() = default;
    // OpenProcessToken(own process, TOKEN_ADJUST_PRIVILEGES), LookupPrivilegeValueA(local,
    // "SeShutdownPrivilege") and AdjustTokenPrivileges with that one privilege enabled.
    // True when the privilege was enabled; the token is closed before returning.
    virtual bool EnableShutdownPrivilege() = 0;
    // ExitWindowsEx(flags, reason): 0 when the system took the request, else the error code
    // (on Linux the command's exit status, or the errno of a command that could not run).
    virtual uint32_t ExitWindows(uint32_t flags, uint32_t reason) = 0;
    // The name of the request that ExitWindows makes for these flags, for its error line:
    // "ExitWindowsEx()" on Windows, the command line on Linux ("systemctl poweroff").
    virtual const char* RequestName(uint32_t flags) = 0;

    // A shutdown of the kind the flags select that the system carries out itself `minutes` from
    // now, after announcing `message` to the machine's users, who may cancel it. 0 when the system
    // took it, else the error code. Linux: shutdown -P or -r +minutes with the message (-k is
    // never used); Windows: InitiateSystemShutdownExA with the time-out in seconds.
    virtual uint32_t ScheduleShutdown(uint32_t flags, uint32_t minutes, const char* message) = 0;
    // Cancels a shutdown that ScheduleShutdown arranged: 0 when cancelled, else the error code.
    // Linux: shutdown -c; Windows: AbortSystemShutdownA.
    virtual uint32_t CancelShutdown() = 0;
    // False once no scheduled shutdown is pending any more (a user cancelled it). Linux: logind's
    // schedule file; Windows cannot be asked, and always answers true.
    virtual bool ShutdownPending() = 0;
    // The command that cancels a scheduled shutdown, as the notice tells the users.
    virtual const char* CancelCommand() = 0;
    // The name of the scheduling request, for its error line ("shutdown",
    // "InitiateSystemShutdownExA()").
    virtual const char* ScheduleName() = 0;

    // Whether a program can have the machine woken from power off at a time of day.
    virtual bool CanWakeFromPowerOff() = 0;
    // Sets the machine's real-time clock to wake it at the local time `at`, clearing any earlier
    // alarm first. 0 when set, else the error code. Linux: the RTC's wakealarm, in the time base
    // the RTC keeps (UTC, or local time when /etc/adjtime says LOCAL).
    virtual uint32_t SetWakeAlarm(const LocalTime& at) = 0;
    // Whether a program holds a lock that blocks a shutdown: Held with the first such lock in
    // `lock`, None, or Unknown when the system keeps no such locks or cannot be asked (Linux
    // without systemd-logind). Windows has no public call that lists power requests: None.
    virtual LockQuery QueryShutdownLock(ShutdownLock& /*lock*/) { return LockQuery::None; }
};
