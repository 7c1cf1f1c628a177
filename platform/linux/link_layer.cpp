// LinuxLinkLayer: ARP requests on a packet socket, neighbour solicitations on a raw ICMPv6
// socket; a neighbour is on a link when its address lies within the prefix of an address of a
// running interface that is not the loopback (getifaddrs).
#include "platform/linux/link_layer.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/filter.h>
#include <linux/if_packet.h>
#include <net/ethernet.h>
#include <net/if.h>
#include <net/if_arp.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/linux/clock.h"

namespace {

constexpr int kMacLength = 6;
constexpr int kArpLength = 28;  // Ethernet and IPv4: 8 bytes of header, two pairs of addresses
constexpr uint16_t kArpRequest = 1;
constexpr uint16_t kArpReply = 2;
constexpr int kSolicitationLength = 32;  // 24 bytes of message, 8 of source link-layer option
constexpr int kNdpHopLimit = 255;        // neighbour discovery is only taken from the link itself
constexpr int kReadBatch = 64;           // datagrams read between two looks at the clock

// Where a neighbour is reached directly: the interface, this machine's address in the same
// prefix (the ARP request's sender) and the interface's hardware address.
struct LinkPlace {
    uint32_t link = 0;
    uint8_t source[16] = {};
    uint8_t mac[kMacLength] = {};
    bool hasMac = false;
};

bool IsLinkLocal6(const uint8_t* bytes) { return bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80; }

bool SamePrefix(const uint8_t* a, const uint8_t* b, const uint8_t* mask, int length) {
    for (int i = 0; i < length; ++i) {
        if ((a[i] & mask[i]) != (b[i] & mask[i])) return false;
    }
    return true;
}

const uint8_t* AddressBytes(const sockaddr* address) {
    if (address->sa_family == AF_INET)
        return reinterpret_cast<const uint8_t*>(
            &reinterpret_cast<const sockaddr_in*>(address)->sin_addr);
    return reinterpret_cast<const uint8_t*>(
        &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr);
}

// An interface a neighbour can be asked on: running, not the loopback, and for IPv4 one that
// speaks ARP.
bool Askable(const ifaddrs* entry, int family) {
    const unsigned flags = entry->ifa_flags;
    if ((flags & IFF_UP) == 0 || (flags & IFF_RUNNING) == 0 || (flags & IFF_LOOPBACK) != 0)
        return false;
    return family != AF_INET || (flags & IFF_NOARP) == 0;
}

// The place of `address` among the interfaces' addresses; link 0 where it is on none. The
// machine's own address is on no link: it answers its own echo.
LinkPlace PlaceOf(const IpAddress& address) {
    LinkPlace place;
    const int family = address.family == kAfInet ? AF_INET : AF_INET6;
    const int length = family == AF_INET ? 4 : 16;
    if (address.family != kAfInet && address.family != kAfInet6) return place;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return place;
    const bool linkLocal = family == AF_INET6 && IsLinkLocal6(address.bytes);
    for (const ifaddrs* entry = list; entry != nullptr && place.link == 0;
         entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != family) continue;
        if (!Askable(entry, family)) continue;
        const uint32_t index = if_nametoindex(entry->ifa_name);
        const uint8_t* own = AddressBytes(entry->ifa_addr);
        if (std::memcmp(own, address.bytes, static_cast<size_t>(length)) == 0) break;
        // A link-local address is on the link its scope names, and only there.
        const bool matches =
            linkLocal
                ? address.scope != 0 && address.scope == index && IsLinkLocal6(own)
                : entry->ifa_netmask != nullptr &&
                      SamePrefix(own, address.bytes, AddressBytes(entry->ifa_netmask), length);
        if (!matches) continue;
        place.link = index;
        std::memcpy(place.source, own, static_cast<size_t>(length));
    }
    for (const ifaddrs* entry = list; entry != nullptr && place.link != 0;
         entry = entry->ifa_next) {
        if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_PACKET) continue;
        const auto* hardware = reinterpret_cast<const sockaddr_ll*>(entry->ifa_addr);
        if (static_cast<uint32_t>(hardware->sll_ifindex) != place.link) continue;
        if (hardware->sll_halen != kMacLength) continue;
        std::memcpy(place.mac, hardware->sll_addr, kMacLength);
        place.hasMac = true;
    }
    freeifaddrs(list);
    return place;
}

void Put16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value >> 8);
    at[1] = static_cast<uint8_t>(value & 0xFF);
}

uint16_t Get16(const uint8_t* at) { return static_cast<uint16_t>((at[0] << 8) | at[1]); }

constexpr int kArpQueueBytes = 16 * 1024;  // what may wait on the packet socket between passes

// The packet socket of the ARP replies, kept for the run: closing a packet socket waits for the
// network stack's grace period (tens of milliseconds), which a pass should not pay. The kernel
// queues on it only ARP replies that come in (a filter), in a small queue; each asking reads off
// what is queued before it sends.
int OpenArpSocket() {
    const int fd = socket(AF_PACKET, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, htons(ETH_P_ARP));
    if (fd < 0) return -1;
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_B | BPF_ABS, static_cast<uint32_t>(SKF_AD_OFF + SKF_AD_PKTTYPE)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, PACKET_OUTGOING, 2, 0),
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 6),  // the ARP operation
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, kArpReply, 1, 0),
        BPF_STMT(BPF_RET | BPF_K, 0),
        BPF_STMT(BPF_RET | BPF_K, 0xFFFF),
    };
    const sock_fprog program{static_cast<unsigned short>(sizeof code / sizeof code[0]), code};
    const int queue = kArpQueueBytes;
    if (setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) != 0 ||
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &queue, sizeof queue) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads off what a socket holds from before.
void ReadOff(int fd) {
    uint8_t discard[64];
    for (int n = 0; n < 4 * kReadBatch && recv(fd, discard, sizeof discard, 0) >= 0; ++n) {}
}

// A raw ICMPv6 socket that queues neighbour advertisements alone, tells each one's hop limit,
// and sends with the hop limit that neighbour discovery requires (255: only a message that
// crossed no router is taken).
int OpenNdpSocket() {
    const int fd = socket(AF_INET6, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_ICMPV6);
    if (fd < 0) return -1;
    icmp6_filter filter;
    ICMP6_FILTER_SETBLOCKALL(&filter);
    ICMP6_FILTER_SETPASS(ND_NEIGHBOR_ADVERT, &filter);
    const int hops = kNdpHopLimit;
    const int on = 1;
    if (setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter) != 0 ||
        setsockopt(fd, IPPROTO_IPV6, IPV6_RECVHOPLIMIT, &on, sizeof on) != 0 ||
        setsockopt(fd, IPPROTO_IPV6, IPV6_MULTICAST_HOPS, &hops, sizeof hops) != 0 ||
        setsockopt(fd, IPPROTO_IPV6, IPV6_UNICAST_HOPS, &hops, sizeof hops) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// recvmsg of one datagram with the hop limit it came with (-1 where none was told).
ssize_t ReceiveWithHopLimit(int fd, uint8_t* buffer, size_t size, sockaddr_in6& from,
                            int& hopLimit) {
    iovec part{buffer, size};
    alignas(cmsghdr) uint8_t control[CMSG_SPACE(sizeof(int))];
    msghdr header{};
    header.msg_name = &from;
    header.msg_namelen = sizeof from;
    header.msg_iov = &part;
    header.msg_iovlen = 1;
    header.msg_control = control;
    header.msg_controllen = sizeof control;
    const ssize_t length = recvmsg(fd, &header, 0);
    hopLimit = -1;
    if (length < 0) return length;
    for (cmsghdr* c = CMSG_FIRSTHDR(&header); c != nullptr; c = CMSG_NXTHDR(&header, c)) {
        if (c->cmsg_level == IPPROTO_IPV6 && c->cmsg_type == IPV6_HOPLIMIT)
            std::memcpy(&hopLimit, CMSG_DATA(c), sizeof hopLimit);
    }
    return length;
}

// A broadcast ARP request for `target` from this machine's address and hardware address.
bool SendArpRequest(int fd, const LinkPlace& place, const uint8_t* target) {
    uint8_t request[kArpLength] = {};
    Put16(request, ARPHRD_ETHER);
    Put16(request + 2, ETH_P_IP);
    request[4] = kMacLength;
    request[5] = 4;
    Put16(request + 6, kArpRequest);
    std::memcpy(request + 8, place.mac, kMacLength);
    std::memcpy(request + 14, place.source, 4);
    std::memcpy(request + 24, target, 4);
    sockaddr_ll to{};
    to.sll_family = AF_PACKET;
    to.sll_protocol = htons(ETH_P_ARP);
    to.sll_ifindex = static_cast<int>(place.link);
    to.sll_halen = kMacLength;
    std::memset(to.sll_addr, 0xFF, kMacLength);
    return sendto(fd, request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&to),
                  sizeof to) == static_cast<ssize_t>(sizeof request);
}

// A neighbour solicitation for `target` to its solicited-node multicast group, on the link of
// `place`; the kernel fills in the checksum and the source address.
bool SendSolicitation(int fd, const LinkPlace& place, const uint8_t* target) {
    uint8_t message[kSolicitationLength] = {};
    message[0] = ND_NEIGHBOR_SOLICIT;
    std::memcpy(message + 8, target, 16);
    int length = 24;
    if (place.hasMac) {
        message[24] = ND_OPT_SOURCE_LINKADDR;
        message[25] = 1;  // in units of 8 bytes
        std::memcpy(message + 26, place.mac, kMacLength);
        length = kSolicitationLength;
    }
    sockaddr_in6 to{};
    to.sin6_family = AF_INET6;
    const uint8_t group[13] = {0xFF, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0xFF};
    std::memcpy(to.sin6_addr.s6_addr, group, sizeof group);
    std::memcpy(to.sin6_addr.s6_addr + 13, target + 13, 3);
    to.sin6_scope_id = place.link;
    return sendto(fd, message, static_cast<size_t>(length), 0,
                  reinterpret_cast<const sockaddr*>(&to), sizeof to) == length;
}

}  // namespace

LinuxLinkLayer::LinuxLinkLayer() : interruptFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

LinuxLinkLayer::~LinuxLinkLayer() {
    EndAsking();
    if (arpFd_ >= 0) close(arpFd_);
    if (interruptFd_ >= 0) close(interruptFd_);
}

uint32_t LinuxLinkLayer::LinkOf(const IpAddress& address) { return PlaceOf(address).link; }

void LinuxLinkLayer::SendRequests(const IpAddress* addresses, int count, LinkAnswer* answers) {
    EndAsking();
    bool arpOpenedNow = false;  // a socket opened for this asking holds nothing from before
    bool arpReadOff = false;
    for (int i = 0; i < count; ++i) {
        answers[i] = LinkAnswer::NotOnLink;
        if (i >= kMaxAsked) continue;
        asked_[i] = Asked{};
        const LinkPlace place = PlaceOf(addresses[i]);
        if (place.link == 0) continue;
        asked_[i] = Asked{addresses[i], place.link};
        answers[i] = LinkAnswer::CannotAsk;
        const bool v4 = addresses[i].family == kAfInet;
        int& fd = v4 ? arpFd_ : ndpFd_;
        if (fd < 0) {
            fd = v4 ? OpenArpSocket() : OpenNdpSocket();
            if (v4 && fd >= 0) arpOpenedNow = true;
        }
        if (v4 && fd >= 0 && !arpOpenedNow && !arpReadOff) {
            ReadOff(fd);
            arpReadOff = true;
        }
        if (fd < 0 || (v4 && !place.hasMac)) continue;
        const bool sent = v4 ? SendArpRequest(fd, place, addresses[i].bytes)
                             : SendSolicitation(fd, place, addresses[i].bytes);
        if (sent) answers[i] = LinkAnswer::Silent;
    }
    count_ = count < kMaxAsked ? count : kMaxAsked;
}

int LinuxLinkLayer::AwaitAnswers(uint32_t milliseconds, LinkAnswer* answers) {
    LinuxClock clock;
    const uint64_t deadline = clock.MonotonicMs() + milliseconds;
    int result = 0;
    for (;;) {
        ReadArpReplies(answers);
        ReadAdvertisements(answers);
        if (interrupted_) {
            result = kLinkAskInterrupted;
            break;
        }
        const uint64_t now = clock.MonotonicMs();
        if (AllAnswered(answers) || now >= deadline) break;
        pollfd fds[3] = {{arpFd_, POLLIN, 0}, {ndpFd_, POLLIN, 0}, {interruptFd_, POLLIN, 0}};
        if (poll(fds, 3, static_cast<int>(deadline - now)) < 0 && errno != EINTR) break;
    }
    EndAsking();
    return result;
}

bool LinuxLinkLayer::CanAsk(uint16_t family) {
    if (family == kAfInet) {
        if (arpFd_ < 0) arpFd_ = OpenArpSocket();  // kept, as an asking keeps it
        return arpFd_ >= 0;
    }
    const int fd = OpenNdpSocket();
    if (fd >= 0) close(fd);
    return fd >= 0;
}

void LinuxLinkLayer::Interrupt() {
    interrupted_ = true;
    const uint64_t one = 1;
    if (interruptFd_ >= 0) (void)!write(interruptFd_, &one, sizeof one);
}

void LinuxLinkLayer::EndAsking() {
    if (ndpFd_ >= 0) close(ndpFd_);
    ndpFd_ = -1;
    count_ = 0;
}

bool LinuxLinkLayer::AllAnswered(const LinkAnswer* answers) const {
    for (int i = 0; i < count_; ++i) {
        if (answers[i] == LinkAnswer::Silent) return false;
    }
    return true;
}

// An ARP reply counts for the address asked that it gives as its sender's, when it came in on
// the link that address was asked on.
void LinuxLinkLayer::ReadArpReplies(LinkAnswer* answers) {
    for (int n = 0; arpFd_ >= 0 && n < kReadBatch; ++n) {
        uint8_t reply[64];
        sockaddr_ll from{};
        socklen_t fromLength = sizeof from;
        const ssize_t length = recvfrom(arpFd_, reply, sizeof reply, 0,
                                        reinterpret_cast<sockaddr*>(&from), &fromLength);
        if (length < 0) return;
        if (length < kArpLength || from.sll_pkttype == PACKET_OUTGOING) continue;
        if (Get16(reply) != ARPHRD_ETHER || Get16(reply + 2) != ETH_P_IP ||
            reply[4] != kMacLength || reply[5] != 4 || Get16(reply + 6) != kArpReply)
            continue;
        for (int i = 0; i < count_; ++i) {
            const Asked& a = asked_[i];
            if (answers[i] == LinkAnswer::Silent && a.address.family == kAfInet &&
                a.link == static_cast<uint32_t>(from.sll_ifindex) &&
                std::memcmp(reply + 14, a.address.bytes, 4) == 0)
                answers[i] = LinkAnswer::Answered;
        }
    }
}

// A neighbour advertisement counts for the address it advertises (its target), when it came in
// on the link that address was asked on.
void LinuxLinkLayer::ReadAdvertisements(LinkAnswer* answers) {
    for (int n = 0; ndpFd_ >= 0 && n < kReadBatch; ++n) {
        uint8_t message[256];
        sockaddr_in6 from{};
        int hopLimit = -1;
        const ssize_t length = ReceiveWithHopLimit(ndpFd_, message, sizeof message, from, hopLimit);
        if (length < 0) return;
        if (length < 24 || message[0] != ND_NEIGHBOR_ADVERT || message[1] != 0) continue;
        if (hopLimit != kNdpHopLimit) continue;  // not sent on the link itself: not an answer
        for (int i = 0; i < count_; ++i) {
            const Asked& a = asked_[i];
            if (answers[i] != LinkAnswer::Silent || a.address.family != kAfInet6) continue;
            if (std::memcmp(message + 8, a.address.bytes, 16) != 0) continue;
            // A link-local sender tells its interface, which must be the one asked on.
            if (IsLinkLocal6(from.sin6_addr.s6_addr) && from.sin6_scope_id != a.link) continue;
            answers[i] = LinkAnswer::Answered;
        }
    }
}
