// LinuxIcmp: the ICMP socket of the host probe on Linux. A raw ICMP socket where the process may
// open one; otherwise (EPERM, EACCES) the kernel's ICMP datagram socket, whose replies are handed
// up in the raw socket's form: a 20-byte IPv4 header in front and the identifier the request
// carried (the kernel puts the socket's own identifier on the wire instead). One instance is
// used by one thread at a time.
#pragma once

#include <map>

#include "platform/icmp.h"

class LinuxIcmp : public Icmp {
public:
    enum class SocketChoice {
        RawFirst,      // raw socket, the datagram socket only where a raw one is refused
        DatagramOnly,  // the datagram socket at once (for tests of that path)
    };
    explicit LinuxIcmp(SocketChoice choice = SocketChoice::RawFirst) : choice_(choice) {}

    int Startup(uint16_t version) override;
    uintptr_t OpenSocket() override;
    int SetReceiveTimeout(uintptr_t socket, uint32_t milliseconds) override;
    int SetSendTimeout(uintptr_t socket, uint32_t milliseconds) override;
    bool GetHostByName(const char* name, uint16_t& family, uint32_t& address) override;
    uint32_t InetAddr(const char* text) override;
    int SendTo(uintptr_t socket, const uint8_t* data, int length, const Ipv4Address& to) override;
    int RecvFrom(uintptr_t socket, uint8_t* buffer, int length) override;
    int CloseSocket(uintptr_t socket) override;

private:
    SocketChoice choice_;
    // Datagram sockets, each with the identifier of the last request sent on it.
    std::map<int, uint16_t> datagramSockets_;
};
