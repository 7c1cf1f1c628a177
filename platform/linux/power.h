// LinuxPower: The Linux implementation. PLACEHOLDER: every call answers as if nothing were there.
#pragma once

#include "platform/power.h"

class LinuxPower : public Power {
public:
    bool EnableShutdownPrivilege() override { return false; }
    uint32_t ExitWindows(uint32_t, uint32_t) override { return 0; }
    const char* RequestName(uint32_t) override { return nullptr; }
};
