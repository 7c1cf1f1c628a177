// FakeText: A scripted, recording stand-in for the tests. PLACEHOLDER: every call answers as if nothing were there.
#pragma once

#include "platform/text.h"

class FakeText : public Text {
public:
    const char* CharNext(const char*) override { return nullptr; }
    int CompareIgnoreCase(const char*, const char*) override { return 0; }
};
