// Win32Power: the shutdown privilege and the shutdown request (OpenProcessToken,
// LookupPrivilegeValueA, AdjustTokenPrivileges, ExitWindowsEx), and the count-down that announces
// a shutdown (InitiateSystemShutdownExA, AbortSystemShutdownA).
#pragma once

#include "platform/power.h"

class Win32Power : public Power {
public:
    bool EnableShutdownPrivilege() override;
    uint32_t ExitWindows(uint32_t flags, uint32_t reason) override;
    const char* RequestName(uint32_t) override { return "ExitWindowsEx()"; }

    // InitiateSystemShutdownExA on this machine: the users see the count-down and the message,
    // and `shutdown /a` aborts it. Whether it is still pending cannot be asked: the count-down
    // this process started counts as pending, as its own, until it ends it.
    uint32_t ScheduleShutdown(uint32_t flags, uint32_t seconds, const char* message) override;
    uint32_t CancelShutdown() override;
    uint32_t EndCountDown() override;
    PendingShutdown QueryPendingShutdown() override {
        return countingDown_ ? PendingShutdown::Own : PendingShutdown::None;
    }
    const char* CancelCommand() override { return "shutdown /a"; }
    const char* ScheduleName() override { return "InitiateSystemShutdownExA()"; }

    // A program can set a wake timer for sleep, but nothing wakes a machine from power off.
    bool CanWakeFromPowerOff() override { return false; }
    uint32_t SetWakeAlarm(const LocalTime&) override { return ERROR_NOT_SUPPORTED_CODE; }
    // No public call lists the power requests that programs hold.
    LockQuery QueryShutdownLock(ShutdownLock&) override { return LockQuery::None; }
    // Every call here returns at once: nothing is in progress for a stop to end.
    void Interrupt() override {}

private:
    static constexpr uint32_t ERROR_NOT_SUPPORTED_CODE = 50;
    bool countingDown_ = false;  // this process's count-down is running
};
