// FakeConsole: A scripted, recording stand-in for the tests. PLACEHOLDER: every call answers as if nothing were there.
#pragma once

#include "platform/console.h"

class FakeConsole : public Console {
public:
    void WriteOut(const char*) override { }
    void WriteErr(const char*) override { }
};
