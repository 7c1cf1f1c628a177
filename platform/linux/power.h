// LinuxPower: the shutdown request as `systemctl reboot` or `systemctl poweroff`, the plain
// kinds with --check-inhibitors=yes, the forced kinds with --ignore-inhibitors. systemctl is found on PATH and run directly with an argument
// vector, never through a shell; the call waits for its exit status. The service runs as root,
// so there is no privilege to enable.
#pragma once

#include "platform/power.h"

class LinuxPower : public Power {
public:
    bool EnableShutdownPrivilege() override { return true; }
    // 0 when systemctl exited with 0; else its exit status, 128 plus the signal that ended it,
    // or the errno of a systemctl that could not be started or waited for.
    uint32_t ExitWindows(uint32_t flags, uint32_t reason) override;
    const char* RequestName(uint32_t flags) override;
    // logind's inhibitor list, asked through busctl.
    LockQuery QueryShutdownLock(ShutdownLock& lock) override;
};
