// LinuxTcpSessions: the established TCP connections over the kernel's socket diagnostics
// (NETLINK_SOCK_DIAG, inet_diag), what `ss` asks. One dump a family, IPv4 then IPv6, each asked
// for the established state only and carrying a filter program that the kernel runs on every
// socket: the local port is one of the listed ports. So the kernel hands up only the sockets
// that matter, however many others the machine holds. The netlink socket is opened at the first
// listing and kept; this machine's own addresses (getifaddrs) are read only when a connection
// is found, to tell whether its peer is this machine. Used by one thread at a time.
#pragma once

#include <cstddef>

#include "platform/tcp_sessions.h"

class LinuxTcpSessions final : public TcpSessions {
public:
    LinuxTcpSessions() = default;
    LinuxTcpSessions(const LinuxTcpSessions&) = delete;
    LinuxTcpSessions& operator=(const LinuxTcpSessions&) = delete;
    ~LinuxTcpSessions() override;

    bool VisitEstablished(const uint16_t* ports, int count, TcpSessionVisitor& visitor) override;
    uint32_t LastError() override { return lastError_; }

    // The most ports one listing filters on.
    static constexpr int kMaxPorts = 64;

private:
    bool Open();
    bool Dump(int family, const uint16_t* ports, int count, TcpSessionVisitor& visitor,
              bool& ended);
    bool Fail(int error);
    bool ReadOwnAddresses();
    bool PeerIsThisMachine(const IpAddress& peer);

    int socket_ = -1;
    uint32_t sequence_ = 0;
    uint32_t lastError_ = 0;
    // This machine's addresses, read once a listing that found a connection; -1: not yet read.
    static constexpr int kMaxOwnAddresses = 64;
    IpAddress own_[kMaxOwnAddresses];
    int ownCount_ = -1;
    // One datagram of a dump: the kernel fills its dump messages up to 32 KiB.
    static constexpr size_t kReceiveSize = 32768;
    alignas(8) unsigned char receive_[kReceiveSize];
};
