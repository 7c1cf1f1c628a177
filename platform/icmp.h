// Icmp: the ICMP sockets of the host probe (Winsock 2: WSAStartup, socket, setsockopt,
// getaddrinfo, sendto, select, recvfrom, closesocket), for IPv4 and IPv6.
// Every datagram received on the IPv4 socket begins with its IPv4 header; on the IPv6 socket it
// is the ICMPv6 message alone, as raw ICMPv6 sockets hand it up. On Linux a raw socket; where the
// process may not open one, the kernel's ICMP datagram socket, whose replies are handed up in
// the same raw form (an IPv4 header in front, the identifier the request carried).
#pragma once

#include "platform/types.h"

// What WaitReadable returns besides a socket's index.
constexpr int kWaitTimedOut = -1;
constexpr int kWaitInterrupted = -2;
// A wait without a deadline.
constexpr uint32_t kWaitForever = 0xFFFFFFFFu;

class Icmp {
public:
    virtual ~Icmp() = default;
    // WSAStartup(version): 0 on success.
    virtual int Startup(uint16_t version) = 0;
    // socket(AF_INET, SOCK_RAW, IPPROTO_ICMP): a socket, kInvalidSocket on failure (also where
    // the process may open no ICMP socket at all). On Linux only echo replies are queued on it,
    // and once a request has gone out only those carrying its identifier.
    virtual uintptr_t OpenSocket() = 0;
    // socket(AF_INET6, SOCK_RAW, IPPROTO_ICMPV6): a socket, kInvalidSocket on failure. The
    // system fills in the checksum of every message sent on it; on Linux only echo replies are
    // queued on it, and once a request has gone out only those carrying its identifier.
    virtual uintptr_t OpenSocket6() = 0;
    // setsockopt(SOL_SOCKET, SO_RCVTIMEO / SO_SNDTIMEO, milliseconds): 0, or kSocketError.
    // 0 milliseconds means no time-out.
    virtual int SetReceiveTimeout(uintptr_t socket, uint32_t milliseconds) = 0;
    virtual int SetSendTimeout(uintptr_t socket, uint32_t milliseconds) = 0;
    // getaddrinfo for each of `count` names, all at once: a numeric address of either family as
    // written, any other name through the resolver, each on its own so that the whole costs the
    // slowest name and not the sum. A link-local IPv6 address written with its interface
    // (fe80::1%eth0) keeps that interface in `scope`. results[i] receives the first IPv4 and the
    // first IPv6 address of names[i] (family 0 where it has none). False, with `results`
    // unspecified, when Interrupt was called.
    virtual bool ResolveHosts(const char* const* names, int count, HostAddresses* results) = 0;
    // sendto: bytes sent, or kSocketError (also when the address's family is not the socket's).
    // An address with a scope leaves by that interface.
    virtual int SendTo(uintptr_t socket, const uint8_t* data, int length, const IpAddress& to) = 0;
    // select: waits until one of `count` sockets has a datagram queued (its index), until
    // `milliseconds` have passed (kWaitTimedOut; kWaitForever waits without end) or until
    // Interrupt is called (kWaitInterrupted). A wait of 0 milliseconds looks once, without
    // waiting.
    virtual int WaitReadable(const uintptr_t* sockets, int count, uint32_t milliseconds) = 0;
    // recvfrom without waiting: the byte count of one queued datagram (cut to `length`) and its
    // sender (with the interface it came in on for a link-local sender), or kSocketError when
    // none is queued or the receive fails.
    virtual int ReceiveQueued(uintptr_t socket, uint8_t* buffer, int length, IpAddress& from) = 0;
    // The count of datagrams the system has dropped from this socket for want of room in its
    // queue, as far as the datagrams received so far tell it (Linux: SO_RXQ_OVFL); 0 where the
    // system does not tell (Windows).
    virtual uint32_t DroppedDatagrams(uintptr_t socket) = 0;
    // From any thread: ends the wait or resolution in progress, and every later one, at once. A
    // stop is final, so nothing clears it.
    virtual void Interrupt() = 0;
    // closesocket: 0, or kSocketError.
    virtual int CloseSocket(uintptr_t socket) = 0;
};
