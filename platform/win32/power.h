// Win32Power: the shutdown privilege and the shutdown request (OpenProcessToken,
// LookupPrivilegeValueA, AdjustTokenPrivileges, ExitWindowsEx).
#pragma once

#include "platform/power.h"

class Win32Power : public Power {
public:
    bool EnableShutdownPrivilege() override;
    uint32_t ExitWindows(uint32_t flags, uint32_t reason) override;
    const char* RequestName(uint32_t) override { return "ExitWindowsEx()"; }
};
