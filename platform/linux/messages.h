// LinuxMessages: The Linux implementation. PLACEHOLDER: every call answers as if nothing were there.
#pragma once

#include "platform/messages.h"

class LinuxMessages : public Messages {
public:
    int GetMessage(ThreadMessage&) override { return 0; }
    void DispatchMessage(const ThreadMessage&) override { }
    bool PostThreadMessage(uint32_t, uint32_t, uintptr_t, intptr_t) override { return false; }
    uintptr_t SetTimer(uintptr_t, uint32_t) override { return 0; }
    bool KillTimer(uintptr_t) override { return false; }
};
