// Win32Dialogs: message boxes with no owner window (MessageBoxA).
#pragma once

#include "platform/dialogs.h"

class Win32Dialogs : public Dialogs {
public:
    int MessageBox(const char* text, const char* caption, unsigned type) override;
};
