// FakeProfile: A scripted, recording stand-in for the tests. PLACEHOLDER: every call answers as if nothing were there.
#pragma once

#include "platform/profile.h"

class FakeProfile : public Profile {
public:
    int32_t GetInt(const char*, const char*, int32_t, const char*) override { return 0; }
    uint32_t GetString(const char*, const char*, const char*, char*, uint32_t, const char*) override { return 0; }
};
