// LinuxDialogs: The Linux implementation. PLACEHOLDER: every call answers as if nothing were there.
#pragma once

#include "platform/dialogs.h"

class LinuxDialogs : public Dialogs {
public:
    int MessageBox(const char*, const char*, unsigned) override { return 0; }
};
