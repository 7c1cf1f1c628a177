// FakeIcmp: A scripted, recording stand-in for the tests. PLACEHOLDER: every call answers as if nothing were there.
#pragma once

#include "platform/icmp.h"

class FakeIcmp : public Icmp {
public:
    int Startup(uint16_t) override { return 0; }
    uintptr_t OpenSocket() override { return 0; }
    int SetReceiveTimeout(uintptr_t, uint32_t) override { return 0; }
    int SetSendTimeout(uintptr_t, uint32_t) override { return 0; }
    bool GetHostByName(const char*, uint16_t&, uint32_t&) override { return false; }
    uint32_t InetAddr(const char*) override { return 0; }
    int SendTo(uintptr_t, const uint8_t*, int, const Ipv4Address&) override { return 0; }
    int RecvFrom(uintptr_t, uint8_t*, int) override { return 0; }
    int CloseSocket(uintptr_t) override { return 0; }
};
