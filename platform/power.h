// Power: the shutdown privilege and the shutdown request (OpenProcessToken, LookupPrivilegeValueA,
// AdjustTokenPrivileges, ExitWindowsEx), the announced shutdown and its count-down, the wake
// alarm and the shutdown locks. On Linux: systemctl reboot / poweroff, the forced kinds with
// --ignore-inhibitors, logind through sd-bus, each run without a shell and within a time limit.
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

// Which scheduled shutdown is pending (QueryPendingShutdown).
enum class PendingShutdown { None, Own, Foreign };

// The error codes of a request that did not end in time, or that a stop ended (Win32's
// ERROR_TIMEOUT and ERROR_CANCELLED).
constexpr uint32_t kErrorRequestTimedOut = 1460;
constexpr uint32_t kErrorRequestCancelled = 1223;

class Power {
public:
    virtual ~Power() = default;
    // OpenProcessToken(own process, TOKEN_ADJUST_PRIVILEGES), LookupPrivilegeValueA(local,
    // "SeShutdownPrivilege") and AdjustTokenPrivileges with that one privilege enabled.
    // True when the privilege was enabled; the token is closed before returning.
    virtual bool EnableShutdownPrivilege() = 0;
    // ExitWindowsEx(flags, reason): 0 when the system took the request, else the error code
    // (on Linux the command's exit status, 128 plus the signal that ended it, the errno of a
    // command that could not run, kErrorRequestTimedOut when it did not end within its limit,
    // kErrorRequestCancelled after Interrupt).
    virtual uint32_t ExitWindows(uint32_t flags, uint32_t reason) = 0;
    // The name of the request that ExitWindows makes for these flags, for its error line:
    // "ExitWindowsEx()" on Windows, the command line on Linux ("systemctl poweroff").
    virtual const char* RequestName(uint32_t flags) = 0;

    // Announces a shutdown of the kind the flags select, `seconds` from now, with `message`, to
    // the machine's users, who may cancel it; the shutdown is marked as this service's own, so
    // that QueryPendingShutdown tells it from any other. 0 when the system took it, else the error
    // code. The power off at its end is this service's own ExitWindows after a last look:
    // Linux: logind's schedule in its dry-run form (SetWallMessage, then ScheduleShutdown of
    // "dry-poweroff" or "dry-reboot"), which announces like any other and itself does nothing at
    // its end; the mark is a file under /run/vespera holding the schedule's time. Windows:
    // InitiateSystemShutdownExA with the time-out in seconds, which the system carries out at its
    // end unless EndCountDown or CancelShutdown ends it first.
    virtual uint32_t ScheduleShutdown(uint32_t flags, uint32_t seconds, const char* message) = 0;
    // Cancels the shutdown that ScheduleShutdown arranged, and forgets its mark: 0 when
    // cancelled, else the error code. The caller has seen it pending as its own. It runs also
    // after Interrupt, with its own time limit. Linux: shutdown -c; Windows: AbortSystemShutdownA.
    virtual uint32_t CancelShutdown() = 0;
    // Ends the count-down of this service's own scheduled shutdown right before the service's own
    // ExitWindows, so that the system does not act on it by itself; the users' announcement
    // needs no other end. Linux: nothing (the dry-run schedule does nothing at its end; the power
    // off ends it; 0). Windows: AbortSystemShutdownA: 0, or its error (1116 when no count-down
    // was left to end: a user aborted it).
    virtual uint32_t EndCountDown() = 0;
    // The scheduled shutdown pending now: None, this service's Own, or Foreign (someone else's,
    // or one whose mark does not match, or one that cannot be read, which is never taken for
    // ours). Linux: logind's schedule file against the mark; Windows cannot be asked: Own while
    // this process's count-down has been started and not ended, else None.
    virtual PendingShutdown QueryPendingShutdown() = 0;
    // The command that cancels a scheduled shutdown, as the notice tells the users.
    virtual const char* CancelCommand() = 0;
    // The name of the scheduling request, for its error line ("logind ScheduleShutdown",
    // "InitiateSystemShutdownExA()").
    virtual const char* ScheduleName() = 0;

    // Whether a program can have the machine woken from power off at a time of day.
    virtual bool CanWakeFromPowerOff() = 0;
    // Sets the machine's real-time clock to wake it at the local time `at`, clearing any earlier
    // alarm first. 0 when set, else the error code. Linux: the RTC's wakealarm, in the time base
    // the RTC keeps (UTC, or local time when /etc/adjtime says LOCAL).
    virtual uint32_t SetWakeAlarm(const LocalTime& at) = 0;
    // Whether a program holds a lock that blocks a shutdown: Held with the first such lock in
    // `lock`, None (also where the system keeps no such locks: Linux not booted with systemd),
    // or Unknown when the system keeps them but did not answer in time or at all. Windows has no
    // public call that lists power requests: None.
    virtual LockQuery QueryShutdownLock(ShutdownLock& lock) = 0;

    // From any thread, at a stop: a request or question in progress ends at once and counts as
    // failed, and none is made after it but CancelShutdown. Linux: the program running is killed.
    // Windows: nothing, as every call of its returns at once.
    virtual void Interrupt() = 0;
};
