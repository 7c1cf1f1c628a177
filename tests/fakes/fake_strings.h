// FakeStrings: A scripted, recording stand-in for the tests. PLACEHOLDER: every call answers as if nothing were there.
#pragma once

#include "platform/strings.h"

class FakeStrings : public Strings {
public:
    int LoadString(Handle, uint32_t, char*, int) override { return 0; }
};
