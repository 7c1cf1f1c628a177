// LinuxIcmp: the ICMP sockets of the host probe on Linux. A raw ICMP (ICMPv6) socket where the
// process may open one, filtered so that only echo replies are queued, and from its first request
// on only those carrying that request's identifier; otherwise (EPERM, EACCES)
// the kernel's ICMP datagram socket, whose replies are handed up in the raw socket's form: for
// IPv4 a 20-byte IPv4 header in front, and the identifier the request carried (the kernel puts
// the socket's own identifier on the wire instead). Names resolve on threads of their own; waits
// are poll()s that Interrupt ends through an eventfd. One instance is used by one thread at a
// time, but Interrupt may come from any thread.
#pragma once

#include <atomic>
#include <map>

#include "platform/icmp.h"

class LinuxIcmp : public Icmp {
public:
    enum class SocketChoice {
        RawFirst,      // raw socket, the datagram socket only where a raw one is refused
        DatagramOnly,  // the datagram socket at once (for tests of that path)
    };
    explicit LinuxIcmp(SocketChoice choice = SocketChoice::RawFirst);
    ~LinuxIcmp() override;
    LinuxIcmp(const LinuxIcmp&) = delete;
    LinuxIcmp& operator=(const LinuxIcmp&) = delete;

    int Startup(uint16_t version) override;
    uintptr_t OpenSocket() override;
    uintptr_t OpenSocket6() override;
    int SetReceiveTimeout(uintptr_t socket, uint32_t milliseconds) override;
    int SetSendTimeout(uintptr_t socket, uint32_t milliseconds) override;
    bool ResolveHosts(const char* const* names, int count, HostAddresses* results) override;
    int SendTo(uintptr_t socket, const uint8_t* data, int length, const IpAddress& to) override;
    int WaitReadable(const uintptr_t* sockets, int count, uint32_t milliseconds) override;
    int ReceiveQueued(uintptr_t socket, uint8_t* buffer, int length, IpAddress& from) override;
    uint32_t DroppedDatagrams(uintptr_t socket) override;
    void Interrupt() override;
    int CloseSocket(uintptr_t socket) override;

private:
    struct DatagramSocket {
        bool v6 = false;
        uint16_t identifier = 0;  // of the last request sent on it
    };
    uintptr_t Open(int family, int protocol);
    int ReceiveOnce(uintptr_t socket, uint8_t* buffer, int length, IpAddress& from);
    // Waits for `fd` to become readable, or for the interrupt; true when `fd` is readable.
    bool WaitFd(int fd, int timeoutMs, bool& interrupted);

    SocketChoice choice_;
    int interruptFd_ = -1;  // an eventfd, readable once Interrupt was called
    std::atomic<bool> interrupted_{false};
    std::map<int, DatagramSocket> datagramSockets_;
    struct RawFilter {
        bool v6 = false;
        uint32_t identifier = 0;  // that the attached filter passes; above 16 bits: none yet
    };
    std::map<int, RawFilter> rawFilters_;
    std::map<int, uint32_t> drops_;  // the kernel's drop count, as the last datagram told it
};
