// LinuxTcpSessions: one netlink dump a family, filtered in the kernel (see the header).
#include "platform/linux/tcp_sessions.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/netlink.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/own_address.h"

namespace {

// The socket diagnostics' messages, as the kernel lays them out (inet_diag).
constexpr int kNetlinkSockDiag = 4;         // NETLINK_SOCK_DIAG
constexpr uint16_t kSockDiagByFamily = 20;  // SOCK_DIAG_BY_FAMILY
constexpr uint8_t kTcpEstablished = 1;      // the kernel's TCP_ESTABLISHED
constexpr uint16_t kReqBytecode = 1;        // INET_DIAG_REQ_BYTECODE, an attribute of the request
constexpr uint8_t kBcSourcePortEqual = 11;  // INET_DIAG_BC_S_EQ: the local port is op[1].no

struct DiagSocketId {
    uint16_t sourcePort;  // network order
    uint16_t destinationPort;
    uint32_t source[4];
    uint32_t destination[4];
    uint32_t interface;
    uint32_t cookie[2];
};
static_assert(sizeof(DiagSocketId) == 48);

struct DiagRequest {
    uint8_t family;
    uint8_t protocol;
    uint8_t extensions;
    uint8_t pad;
    uint32_t states;  // a bit a state: 1 << kTcpEstablished
    DiagSocketId id;
};
static_assert(sizeof(DiagRequest) == 56);

struct DiagMessage {
    uint8_t family;
    uint8_t state;
    uint8_t timer;
    uint8_t retransmits;
    DiagSocketId id;
    uint32_t expires;
    uint32_t receiveQueue;
    uint32_t sendQueue;
    uint32_t uid;
    uint32_t inode;
};
static_assert(sizeof(DiagMessage) == 72);

// One instruction of the kernel's filter program: when the test holds, go `yes` bytes on, else
// `no`; the socket is taken when the program ends exactly at its end.
struct FilterOp {
    uint8_t code;
    uint8_t yes;
    uint16_t no;
};

struct RouteAttribute {
    uint16_t length;
    uint16_t type;
};

constexpr int kMaxPorts = LinuxTcpSessions::kMaxPorts;
constexpr uint8_t kBcJump = 1;  // INET_DIAG_BC_JMP: always goes `no` bytes on
// A port's part of the filter: the test, the port it compares, a jump.
constexpr size_t kPartOps = 3;
constexpr size_t kPartSize = kPartOps * sizeof(FilterOp);

// The request: the header, the family's question, the filter "local port is p0 or p1 or ...".
struct DumpRequest {
    nlmsghdr header;
    DiagRequest request;
    RouteAttribute attribute;
    FilterOp program[kPartOps * kMaxPorts];
};

// Builds the filter of `count` ports in `program`; returns its length in bytes. The kernel
// checks a program by following every test's `yes` from the start, and accepts a `no` only
// where that walk passes: so each test's `yes` goes to the next instruction, a jump that leads
// to the end (taken), and its `no` past the jump to the next port's test; the last port's `no`
// leads one word beyond the end (not taken).
size_t BuildPortFilter(const uint16_t* ports, int count, FilterOp* program) {
    const size_t length = count * kPartSize;
    for (int i = 0; i < count; ++i) {
        FilterOp* part = program + kPartOps * i;
        const size_t left = length - i * kPartSize;  // from this part's test to the end
        const bool last = i + 1 == count;
        part[0] = FilterOp{kBcSourcePortEqual, 2 * sizeof(FilterOp),
                           static_cast<uint16_t>(last ? kPartSize + 4 : kPartSize)};
        part[1] = FilterOp{0, 0, ports[i]};
        part[2] =
            FilterOp{kBcJump, sizeof(FilterOp), static_cast<uint16_t>(left - 2 * sizeof(FilterOp))};
    }
    return length;
}

IpAddress AddressOf(uint8_t family, const uint32_t (&words)[4], uint32_t interface) {
    IpAddress address;
    if (family == AF_INET) {
        address.family = kAfInet;
        std::memcpy(address.bytes, words, 4);
    } else {
        address.family = kAfInet6;
        std::memcpy(address.bytes, words, 16);
        address.scope = interface;
    }
    return Unmapped(address);
}

}  // namespace

LinuxTcpSessions::~LinuxTcpSessions() {
    if (socket_ >= 0) ::close(socket_);
}

bool LinuxTcpSessions::Fail(int error) {
    lastError_ = static_cast<uint32_t>(error);
    // A socket left in the middle of a dump would hand its rest to the next listing.
    if (socket_ >= 0) ::close(socket_);
    socket_ = -1;
    return false;
}

bool LinuxTcpSessions::Open() {
    if (socket_ >= 0) return true;
    socket_ = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, kNetlinkSockDiag);
    if (socket_ < 0) {
        lastError_ = static_cast<uint32_t>(errno);
        return false;
    }
    return true;
}

bool LinuxTcpSessions::VisitEstablished(const uint16_t* ports, int count,
                                        TcpSessionVisitor& visitor) {
    if (count <= 0) return true;
    if (count > kMaxPorts) return Fail(E2BIG);
    if (!Open()) return false;
    ownCount_ = -1;  // addresses come and go: read afresh at each listing that needs them
    bool ended = false;
    if (!Dump(AF_INET, ports, count, visitor, ended)) return false;
    if (ended) return true;
    return Dump(AF_INET6, ports, count, visitor, ended);
}

bool LinuxTcpSessions::Dump(int family, const uint16_t* ports, int count,
                            TcpSessionVisitor& visitor, bool& ended) {
    DumpRequest request{};
    const size_t programLength = BuildPortFilter(ports, count, request.program);
    request.attribute.length = static_cast<uint16_t>(sizeof(RouteAttribute) + programLength);
    request.attribute.type = kReqBytecode;
    const size_t length = offsetof(DumpRequest, program) + programLength;
    request.header.nlmsg_len = static_cast<uint32_t>(length);
    request.header.nlmsg_type = kSockDiagByFamily;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = ++sequence_;
    request.request.family = static_cast<uint8_t>(family);
    request.request.protocol = IPPROTO_TCP;
    request.request.states = 1u << kTcpEstablished;

    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(socket_, &request, length, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) != static_cast<ssize_t>(length))
        return Fail(errno);

    for (;;) {
        const ssize_t got = ::recv(socket_, receive_, kReceiveSize, MSG_TRUNC);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return Fail(errno);
        if (static_cast<size_t>(got) > kReceiveSize) return Fail(EMSGSIZE);
        size_t left = static_cast<size_t>(got);
        for (auto* h = reinterpret_cast<nlmsghdr*>(receive_); NLMSG_OK(h, left);
             h = NLMSG_NEXT(h, left)) {
            if (h->nlmsg_seq != sequence_) continue;  // the rest of an earlier, ended dump
            if (h->nlmsg_type == NLMSG_DONE) return true;
            if (h->nlmsg_type == NLMSG_ERROR) {
                const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(h));
                return Fail(error->error != 0 ? -error->error : EPROTO);
            }
            if (h->nlmsg_type != kSockDiagByFamily ||
                h->nlmsg_len < NLMSG_LENGTH(sizeof(DiagMessage)))
                continue;
            if (ended) continue;  // the visitor has its answer; the dump is read to its end
            const auto* m = static_cast<const DiagMessage*>(NLMSG_DATA(h));
            TcpSession session;
            session.local = AddressOf(m->family, m->id.source, m->id.interface);
            session.peer = AddressOf(m->family, m->id.destination, m->id.interface);
            session.localPort = ntohs(m->id.sourcePort);
            session.peerPort = ntohs(m->id.destinationPort);
            session.fromThisMachine = PeerIsThisMachine(session.peer);
            ended = !visitor.Visit(session);
        }
    }
}

bool LinuxTcpSessions::PeerIsThisMachine(const IpAddress& peer) {
    if (IsLoopback(peer)) return true;
    // Addresses that cannot be read leave the peer another host's: the connection counts.
    if (ownCount_ < 0 && !ReadOwnAddresses()) return false;
    return IsOwnAddress(peer, own_, ownCount_);
}

bool LinuxTcpSessions::ReadOwnAddresses() {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    ownCount_ = 0;
    for (const ifaddrs* a = list; a != nullptr && ownCount_ < kMaxOwnAddresses; a = a->ifa_next) {
        if (a->ifa_addr == nullptr) continue;
        IpAddress& own = own_[ownCount_];
        own = IpAddress{};
        if (a->ifa_addr->sa_family == AF_INET) {
            own.family = kAfInet;
            std::memcpy(own.bytes, &reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr, 4);
        } else if (a->ifa_addr->sa_family == AF_INET6) {
            const auto* in6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr);
            own.family = kAfInet6;
            std::memcpy(own.bytes, &in6->sin6_addr, 16);
            own.scope = in6->sin6_scope_id;
        } else {
            continue;
        }
        ++ownCount_;
    }
    ::freeifaddrs(list);
    return true;
}
