// Win32Icmp: the raw ICMP and ICMPv6 sockets of Winsock 2 (WSAStartup, socket, setsockopt,
// getaddrinfo, sendto, select, recvfrom, closesocket). Names resolve on threads of their own
// while the caller waits on an event that Interrupt also sets. Winsock's select takes no event,
// so a socket wait is cut into slices that each look at the interrupt.
#pragma once

#include <atomic>

#include "platform/icmp.h"

class Win32Icmp : public Icmp {
public:
    Win32Icmp();
    ~Win32Icmp() override;
    Win32Icmp(const Win32Icmp&) = delete;
    Win32Icmp& operator=(const Win32Icmp&) = delete;

    int Startup(uint16_t version) override;
    uintptr_t OpenSocket() override;
    uintptr_t OpenSocket6() override;
    int SetReceiveTimeout(uintptr_t socket, uint32_t milliseconds) override;
    int SetSendTimeout(uintptr_t socket, uint32_t milliseconds) override;
    bool ResolveHosts(const char* const* names, int count, HostAddresses* results) override;
    int SendTo(uintptr_t socket, const uint8_t* data, int length, const IpAddress& to) override;
    int WaitReadable(const uintptr_t* sockets, int count, uint32_t milliseconds) override;
    int ReceiveQueued(uintptr_t socket, uint8_t* buffer, int length, IpAddress& from) override;
    // Winsock does not tell how many datagrams a socket dropped: 0.
    uint32_t DroppedDatagrams(uintptr_t) override { return 0; }
    void Interrupt() override;
    int CloseSocket(uintptr_t socket) override;

private:
    void* interruptEvent_;  // a manual-reset event, set by Interrupt
    std::atomic<bool> interrupted_{false};
};
