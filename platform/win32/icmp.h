// Win32Icmp: the raw ICMP socket of Winsock 2 (WSAStartup, socket, setsockopt, gethostbyname,
// inet_addr, sendto, recvfrom, closesocket), imported by ordinal.
#pragma once

#include "platform/icmp.h"

class Win32Icmp : public Icmp {
public:
    int Startup(uint16_t version) override;
    uintptr_t OpenSocket() override;
    int SetReceiveTimeout(uintptr_t socket, uint32_t milliseconds) override;
    int SetSendTimeout(uintptr_t socket, uint32_t milliseconds) override;
    bool GetHostByName(const char* name, uint16_t& family, uint32_t& address) override;
    uint32_t InetAddr(const char* text) override;
    int SendTo(uintptr_t socket, const uint8_t* data, int length, const Ipv4Address& to) override;
    int RecvFrom(uintptr_t socket, uint8_t* buffer, int length) override;
    int CloseSocket(uintptr_t socket) override;
};
