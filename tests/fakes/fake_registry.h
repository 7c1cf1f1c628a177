// FakeRegistry: A scripted, recording stand-in for the tests. PLACEHOLDER: every call answers as if nothing were there.
#pragma once

#include "platform/registry.h"

class FakeRegistry : public Registry {
public:
    uint32_t Open(RegKey&, RegRoot, const char*, uint32_t) override { return 0; }
    uint32_t Open(RegKey&, const RegKey&, const char*, uint32_t) override { return 0; }
    uint32_t Create(RegKey&, RegRoot, const char*, uint32_t) override { return 0; }
    uint32_t QueryValue(const RegKey&, const char*, void*, uint32_t&) override { return 0; }
    uint32_t SetString(const RegKey&, const char*, const char*, uint32_t) override { return 0; }
    uint32_t DeleteValue(const RegKey&, const char*) override { return 0; }
    uint32_t DeleteKey(const RegKey&, const char*) override { return 0; }
    void CloseKey(Handle) override { }
};
