// TcpSessions: the established TCP connections to ports of this machine, IPv4 and IPv6. Windows:
// GetExtendedTcpTable (the connections of the table, AF_INET and AF_INET6). Linux: the kernel's
// socket diagnostics over netlink (inet_diag), asked for the established state and the listed
// local ports only, so that the kernel hands up no other socket.
#pragma once

#include "platform/types.h"

// One established connection, as the system keeps it. An IPv4 peer of an IPv6 socket
// (::ffff:a.b.c.d) is given as the IPv4 address it stands for.
struct TcpSession {
    IpAddress local;
    IpAddress peer;
    uint16_t localPort = 0;
    uint16_t peerPort = 0;
    // The peer is this machine itself: a loopback address, or an address of one of its own
    // interfaces.
    bool fromThisMachine = false;
};

// Receives the connections of a listing, one at a time.
class TcpSessionVisitor {
public:
    // Returns false to end the listing here.
    virtual bool Visit(const TcpSession& session) = 0;

protected:
    ~TcpSessionVisitor() = default;
};

class TcpSessions {
public:
    virtual ~TcpSessions() = default;
    // Hands every established TCP connection whose local port is one of `ports` (`count` of
    // them, 1 to 65535) to `visitor`, both families, until the visitor ends it. False when the
    // system's table cannot be read whole (LastError() says why), also after some connections
    // were handed over.
    virtual bool VisitEstablished(const uint16_t* ports, int count, TcpSessionVisitor& visitor) = 0;
    // The error of the failed listing before (a Win32 code, or errno on Linux).
    virtual uint32_t LastError() = 0;
};
