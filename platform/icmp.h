// Icmp: the ICMP socket of the host probe (Winsock 2: WSAStartup, socket, setsockopt,
// gethostbyname, inet_addr, sendto, recvfrom, closesocket).
// Every datagram received begins with its IPv4 header. On Linux a raw socket; where the process
// may not open one, the kernel's ICMP datagram socket, whose replies are handed up in the same
// raw form (an IPv4 header in front, the identifier the request carried).
#pragma once

#include "platform/types.h"

class Icmp {
public:
    virtual ~Icmp() = default;
    // WSAStartup(version): 0 on success.
    virtual int Startup(uint16_t version) = 0;
    // socket(AF_INET, SOCK_RAW, IPPROTO_ICMP): a socket, kInvalidSocket on failure.
    virtual uintptr_t OpenSocket() = 0;
    // setsockopt(SOL_SOCKET, SO_RCVTIMEO / SO_SNDTIMEO, milliseconds): 0, or kSocketError.
    // 0 milliseconds means no time-out.
    virtual int SetReceiveTimeout(uintptr_t socket, uint32_t milliseconds) = 0;
    virtual int SetSendTimeout(uintptr_t socket, uint32_t milliseconds) = 0;
    // gethostbyname: true with the first IPv4 address (network byte order) and the entry's
    // address type; false when the name does not resolve.
    virtual bool GetHostByName(const char* name, uint16_t& family, uint32_t& address) = 0;
    // inet_addr: the dotted address in network byte order, kInaddrNone when it is not one.
    virtual uint32_t InetAddr(const char* text) = 0;
    // sendto: bytes sent, or kSocketError.
    virtual int SendTo(uintptr_t socket, const uint8_t* data, int length, const Ipv4Address& to) = 0;
    // recvfrom: the byte count of one datagram (cut to `length`), or kSocketError, also when the
    // receive time-out passes without a datagram.
    virtual int RecvFrom(uintptr_t socket, uint8_t* buffer, int length) = 0;
    // closesocket: 0, or kSocketError.
    virtual int CloseSocket(uintptr_t socket) = 0;
};
