// Win32Console: standard output and standard error, in text mode.
#pragma once

#include "platform/console.h"

class Win32Console : public Console {
public:
    void WriteOut(const char* text) override;
    void WriteErr(const char* text) override;
};
