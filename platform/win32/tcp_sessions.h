// Win32TcpSessions: the established TCP connections through GetExtendedTcpTable (iphlpapi,
// loaded from the system directory at the first listing), the table of connections with their
// owners (TCP_TABLE_OWNER_PID_CONNECTIONS), for AF_INET and then AF_INET6. The system cannot be
// asked for some ports only: the whole table is read and the listed ports picked from it. A
// peer is this machine when it is a loopback address, or when the table holds the peer's end
// too (a row whose local end is this row's peer and whose peer is this row's local end): every
// connection between two sockets of this machine shows twice. The table's room grows to the
// largest table met and is kept. Used by one thread at a time.
#pragma once

#include <vector>

#include "platform/tcp_sessions.h"

class Win32TcpSessions final : public TcpSessions {
public:
    bool VisitEstablished(const uint16_t* ports, int count, TcpSessionVisitor& visitor) override;
    uint32_t LastError() override { return lastError_; }

private:
    // Reads the table of `family` (AF_INET or AF_INET6) into table_; false with lastError_ set.
    bool ReadTable(unsigned long family);
    bool VisitTable(bool v6, const uint16_t* ports, int count, TcpSessionVisitor& visitor,
                    bool& ended);

    uint32_t lastError_ = 0;
    std::vector<unsigned char> table_;
};
