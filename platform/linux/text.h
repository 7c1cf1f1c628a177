// LinuxText: The Linux implementation. PLACEHOLDER: every call answers as if nothing were there.
#pragma once

#include "platform/text.h"

class LinuxText : public Text {
public:
    const char* CharNext(const char*) override { return nullptr; }
    int CompareIgnoreCase(const char*, const char*) override { return 0; }
};
