// LinuxStrings: The Linux implementation. PLACEHOLDER: every call answers as if nothing were there.
#pragma once

#include "platform/strings.h"

class LinuxStrings : public Strings {
public:
    int LoadString(Handle, uint32_t, char*, int) override { return 0; }
};
