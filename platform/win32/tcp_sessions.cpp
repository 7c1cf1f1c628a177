// Win32TcpSessions: GetExtendedTcpTable for each family (see the header).
#include "platform/win32/tcp_sessions.h"

#include "platform/own_address.h"
#include "platform/win32/windows_api.h"

#include <cstring>

namespace {

// The table's rows, as iphlpapi lays them out (MIB_TCPROW_OWNER_PID, MIB_TCP6ROW_OWNER_PID).
// Addresses and ports are in network order; a port takes the low 16 bits of its DWORD.
struct Row4 {
    DWORD state;
    DWORD localAddress;
    DWORD localPort;
    DWORD remoteAddress;
    DWORD remotePort;
    DWORD owningPid;
};
static_assert(sizeof(Row4) == 24);

struct Row6 {
    UCHAR localAddress[16];
    DWORD localScope;
    DWORD localPort;
    UCHAR remoteAddress[16];
    DWORD remoteScope;
    DWORD remotePort;
    DWORD state;
    DWORD owningPid;
};
static_assert(sizeof(Row6) == 56);

constexpr DWORD kStateEstablished = 5;         // MIB_TCP_STATE_ESTAB
constexpr int kOwnerPidConnections = 4;        // TCP_TABLE_OWNER_PID_CONNECTIONS
constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
constexpr size_t kFirstTableSize = 16 * 1024;
constexpr ULONG kFamilyInet = 2;    // AF_INET
constexpr ULONG kFamilyInet6 = 23;  // AF_INET6

using GetExtendedTcpTableFunction = DWORD(WINAPI*)(void*, DWORD*, BOOL, ULONG, int, ULONG);

// iphlpapi from the system directory only (the service runs as LocalSystem; a DLL planted
// beside it must not be loaded), by its full path where the search flag is unknown.
GetExtendedTcpTableFunction TableCall() {
    static const GetExtendedTcpTableFunction call = [] {
        HMODULE library = ::LoadLibraryExA("iphlpapi.dll", nullptr, kSearchSystem32);
        if (library == nullptr && ::GetLastError() == ERROR_INVALID_PARAMETER) {
            char path[MAX_PATH + 16];
            const UINT length = ::GetSystemDirectoryA(path, MAX_PATH);
            if (length == 0 || length >= MAX_PATH) return GetExtendedTcpTableFunction{};
            std::memcpy(path + length, "\\iphlpapi.dll", 14);
            library = ::LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
        }
        if (library == nullptr) return GetExtendedTcpTableFunction{};
        return reinterpret_cast<GetExtendedTcpTableFunction>(
            reinterpret_cast<void (*)()>(::GetProcAddress(library, "GetExtendedTcpTable")));
    }();
    return call;
}

// The port of a row's DWORD: its low two bytes, in network order.
uint16_t PortOf(DWORD port) {
    return static_cast<uint16_t>((port & 0xFF) << 8 | (port >> 8 & 0xFF));
}

bool Listed(uint16_t port, const uint16_t* ports, int count) {
    for (int i = 0; i < count; ++i)
        if (ports[i] == port) return true;
    return false;
}

IpAddress Address4(DWORD address) {
    IpAddress a;
    a.family = kAfInet;
    std::memcpy(a.bytes, &address, 4);
    return a;
}

IpAddress Address6(const UCHAR (&bytes)[16], DWORD scope) {
    IpAddress a;
    a.family = kAfInet6;
    std::memcpy(a.bytes, bytes, 16);
    a.scope = scope;
    return Unmapped(a);
}

// Whether the table holds the other end of `row`: both ends are this machine's sockets.
bool HasTwin(const Row4* rows, DWORD count, const Row4& row) {
    for (DWORD i = 0; i < count; ++i) {
        const Row4& r = rows[i];
        if (r.localAddress == row.remoteAddress && PortOf(r.localPort) == PortOf(row.remotePort) &&
            r.remoteAddress == row.localAddress && PortOf(r.remotePort) == PortOf(row.localPort))
            return true;
    }
    return false;
}

bool HasTwin(const Row6* rows, DWORD count, const Row6& row) {
    for (DWORD i = 0; i < count; ++i) {
        const Row6& r = rows[i];
        if (std::memcmp(r.localAddress, row.remoteAddress, 16) == 0 &&
            PortOf(r.localPort) == PortOf(row.remotePort) &&
            std::memcmp(r.remoteAddress, row.localAddress, 16) == 0 &&
            PortOf(r.remotePort) == PortOf(row.localPort))
            return true;
    }
    return false;
}

}  // namespace

bool Win32TcpSessions::ReadTable(unsigned long family) {
    const GetExtendedTcpTableFunction call = TableCall();
    if (call == nullptr) {
        lastError_ = ERROR_PROC_NOT_FOUND;
        return false;
    }
    if (table_.size() < kFirstTableSize) table_.resize(kFirstTableSize);
    // The table may grow between the size asked for and the read: a few tries.
    for (int attempt = 0; attempt < 8; ++attempt) {
        DWORD size = static_cast<DWORD>(table_.size());
        const DWORD result = call(table_.data(), &size, FALSE, family, kOwnerPidConnections, 0);
        if (result == NO_ERROR) return true;
        if (result != ERROR_INSUFFICIENT_BUFFER) {
            lastError_ = result;
            return false;
        }
        table_.resize(size + size / 4 + 1024);
    }
    lastError_ = ERROR_INSUFFICIENT_BUFFER;
    return false;
}

bool Win32TcpSessions::VisitTable(bool v6, const uint16_t* ports, int count,
                                  TcpSessionVisitor& visitor, bool& ended) {
    if (!ReadTable(v6 ? kFamilyInet6 : kFamilyInet)) return false;
    DWORD rows = 0;
    std::memcpy(&rows, table_.data(), sizeof rows);
    // The rows follow the count at their own alignment (that of a DWORD).
    const unsigned char* first = table_.data() + sizeof(DWORD);
    const size_t rowSize = v6 ? sizeof(Row6) : sizeof(Row4);
    if (rows > (table_.size() - sizeof(DWORD)) / rowSize) {
        lastError_ = ERROR_INVALID_DATA;
        return false;
    }
    for (DWORD i = 0; i < rows && !ended; ++i) {
        TcpSession session;
        if (v6) {
            const Row6* table = reinterpret_cast<const Row6*>(first);
            const Row6& row = table[i];
            if (row.state != kStateEstablished || !Listed(PortOf(row.localPort), ports, count))
                continue;
            session.local = Address6(row.localAddress, row.localScope);
            session.peer = Address6(row.remoteAddress, row.remoteScope);
            session.localPort = PortOf(row.localPort);
            session.peerPort = PortOf(row.remotePort);
            session.fromThisMachine = IsLoopback(session.peer) || HasTwin(table, rows, row);
        } else {
            const Row4* table = reinterpret_cast<const Row4*>(first);
            const Row4& row = table[i];
            if (row.state != kStateEstablished || !Listed(PortOf(row.localPort), ports, count))
                continue;
            session.local = Address4(row.localAddress);
            session.peer = Address4(row.remoteAddress);
            session.localPort = PortOf(row.localPort);
            session.peerPort = PortOf(row.remotePort);
            session.fromThisMachine = IsLoopback(session.peer) || HasTwin(table, rows, row);
        }
        ended = !visitor.Visit(session);
    }
    return true;
}

bool Win32TcpSessions::VisitEstablished(const uint16_t* ports, int count,
                                        TcpSessionVisitor& visitor) {
    if (count <= 0) return true;
    bool ended = false;
    if (!VisitTable(false, ports, count, visitor, ended)) return false;
    if (ended) return true;
    return VisitTable(true, ports, count, visitor, ended);
}
