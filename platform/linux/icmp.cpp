// LinuxIcmp: raw ICMP and ICMPv6 sockets with their filters, or the kernel's ICMP datagram
// sockets dressed as raw ones; names resolved on detached threads; poll() waits that an eventfd
// interrupts.
#include "platform/linux/icmp.h"

#include <arpa/inet.h>
#include <linux/filter.h>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <memory>
#include <mutex>
#include <netdb.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <poll.h>
#include <pthread.h>
#include <string>
#include <vector>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr int kIpHeaderLength = 20;
constexpr int kIcmpHeaderLength = 8;
constexpr int kReceiveScratch = 2048;
constexpr uint8_t kProtocolIcmp = 1;
constexpr int kMaxWaitSockets = 8;
constexpr size_t kResolverStack = 256 * 1024;

// The raw IPv4 socket's filter (ICMP_FILTER of SOL_RAW): a set bit drops that ICMP type.
constexpr int kIcmpFilterOption = 1;
constexpr uint32_t kOnlyEchoReplies = ~(1u << 0);
// No identifier filter is attached yet (identifiers are 16 bits).
constexpr uint32_t kNoIdentifierFilter = 0x10000;

int Fd(uintptr_t socket) { return static_cast<int>(static_cast<intptr_t>(socket)); }

int SetTimeout(uintptr_t socket, int option, uint32_t milliseconds) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(milliseconds / 1000);
    tv.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
    if (setsockopt(Fd(socket), SOL_SOCKET, option, &tv, sizeof tv) != 0) return kSocketError;
    return 0;
}

// Only echo replies are queued on a raw socket: the machine's other ICMP traffic (errors, other
// programs' pings, our own requests on loopback) can neither fill its queue nor be read.
bool FilterEchoReplies(int fd, bool v6) {
    if (!v6) {
        const uint32_t mask = kOnlyEchoReplies;
        return setsockopt(fd, SOL_RAW, kIcmpFilterOption, &mask, sizeof mask) == 0;
    }
    icmp6_filter filter;
    ICMP6_FILTER_SETBLOCKALL(&filter);
    ICMP6_FILTER_SETPASS(ICMP6_ECHO_REPLY, &filter);
    return setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter) == 0;
}

// Only echo replies that carry `identifier` are queued on a raw socket: a flood of other
// programs' replies (or of replies forged with other identifiers) is dropped by the kernel before
// it can fill the queue or be read. The identifier sits 4 bytes into the ICMP message, after the
// IPv4 header (whose length the filter reads from the datagram) or at the start of an ICMPv6
// message, and goes out least significant byte first while the filter loads it most
// significant byte first.
bool FilterIdentifier(int fd, bool v6, uint16_t identifier) {
    const uint32_t wire = static_cast<uint32_t>(((identifier & 0xFF) << 8) | (identifier >> 8));
    constexpr uint32_t kKeepWhole = 0xFFFF;
    sock_filter v4Program[] = {
        BPF_STMT(BPF_LDX | BPF_B | BPF_MSH, 0),  // x = the IPv4 header's length
        BPF_STMT(BPF_LD | BPF_H | BPF_IND, 4),   // the identifier after it
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, wire, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, kKeepWhole),
        BPF_STMT(BPF_RET | BPF_K, 0),
    };
    sock_filter v6Program[] = {
        BPF_STMT(BPF_LD | BPF_H | BPF_ABS, 4),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, wire, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, kKeepWhole),
        BPF_STMT(BPF_RET | BPF_K, 0),
    };
    sock_fprog program{};
    program.len = static_cast<unsigned short>(v6 ? std::size(v6Program) : std::size(v4Program));
    program.filter = v6 ? v6Program : v4Program;
    return setsockopt(fd, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0;
}

// Each datagram received then carries the count of those the kernel dropped for a full queue.
// Without it the count stays 0, as on a system that does not tell.
void CountDrops(int fd) {
    const int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_RXQ_OVFL, &on, sizeof on);
}

// The IPv4 header a raw socket would have handed up in front of `icmpLength` bytes from `from`.
// Only the fields the reader may look at are filled: version and length, total length, protocol
// and the source address.
void WriteIpHeader(uint8_t* header, int icmpLength, const sockaddr_in& from) {
    std::memset(header, 0, kIpHeaderLength);
    header[0] = 0x45;  // version 4, header length 5 words
    const uint16_t total = htons(static_cast<uint16_t>(kIpHeaderLength + icmpLength));
    std::memcpy(header + 2, &total, 2);
    header[8] = 64;  // time to live
    header[9] = kProtocolIcmp;
    std::memcpy(header + 12, &from.sin_addr.s_addr, 4);
}

void PutIdentifier(uint8_t* icmp, uint16_t identifier) {
    icmp[4] = static_cast<uint8_t>(identifier & 0xFF);
    icmp[5] = static_cast<uint8_t>(identifier >> 8);
}

// The sender as the core sees it; false for a family it does not know.
bool ToIpAddress(const sockaddr_storage& from, IpAddress& to) {
    to = IpAddress{};
    if (from.ss_family == AF_INET) {
        const auto& in = reinterpret_cast<const sockaddr_in&>(from);
        to.family = kAfInet;
        std::memcpy(to.bytes, &in.sin_addr, 4);
        return true;
    }
    if (from.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(from);
        to.family = kAfInet6;
        std::memcpy(to.bytes, &in6.sin6_addr, 16);
        to.scope = in6.sin6_scope_id;
        return true;
    }
    return false;
}

// The first address of each family in a getaddrinfo list.
void TakeFirstAddresses(const addrinfo* list, HostAddresses& out) {
    out = HostAddresses{};
    for (const addrinfo* a = list; a != nullptr; a = a->ai_next) {
        if (a->ai_addr == nullptr) continue;
        sockaddr_storage storage{};
        if (a->ai_addrlen > sizeof storage) continue;
        std::memcpy(&storage, a->ai_addr, a->ai_addrlen);
        IpAddress address;
        if (!ToIpAddress(storage, address)) continue;
        IpAddress& slot = address.family == kAfInet ? out.v4 : out.v6;
        if (slot.family == 0) slot = address;
    }
}

// A literal address in its plain form, read without the resolver's set-up.
bool PlainLiteral(const char* name, HostAddresses& out) {
    out = HostAddresses{};
    if (inet_pton(AF_INET, name, out.v4.bytes) == 1) {
        out.v4.family = kAfInet;
        return true;
    }
    if (inet_pton(AF_INET6, name, out.v6.bytes) == 1) {
        out.v6.family = kAfInet6;
        return true;
    }
    out = HostAddresses{};
    return false;
}

// getaddrinfo of one name; `numericOnly` asks for a literal address of either family alone.
bool Lookup(const char* name, bool numericOnly, HostAddresses& out) {
    if (numericOnly && PlainLiteral(name, out)) return true;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = numericOnly ? AI_NUMERICHOST : 0;
    addrinfo* found = nullptr;
    out = HostAddresses{};
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) return false;
    TakeFirstAddresses(found, out);
    freeaddrinfo(found);
    return true;
}

// The state that a call of ResolveHosts shares with its resolver threads. It lives as long as
// its last holder: a pass abandoned by a stop leaves the threads to finish on their own.
struct Resolution {
    std::mutex lock;
    int remaining = 0;
    int doneFd = -1;  // an eventfd, written when the last name is done
    std::vector<std::string> names;
    std::vector<HostAddresses> results;
    ~Resolution() {
        if (doneFd >= 0) close(doneFd);
    }
};

struct ResolverJob {
    std::shared_ptr<Resolution> resolution;
    size_t index;
};

// One holder is done: the last one wakes the caller.
void ReleaseOne(Resolution& r) {
    if (--r.remaining != 0) return;
    const uint64_t one = 1;
    const ssize_t written = write(r.doneFd, &one, sizeof one);  // an eventfd does not fill up
    (void)written;
}

void FinishOne(Resolution& r, size_t index, const HostAddresses& found) {
    std::lock_guard<std::mutex> hold(r.lock);
    r.results[index] = found;
    ReleaseOne(r);
}

void* ResolveOne(void* argument) {
    std::unique_ptr<ResolverJob> job(static_cast<ResolverJob*>(argument));
    Resolution& r = *job->resolution;
    HostAddresses found;
    Lookup(r.names[job->index].c_str(), false, found);
    FinishOne(r, job->index, found);
    return nullptr;
}

// A detached thread that resolves one name; false when none could be started.
bool StartResolver(const std::shared_ptr<Resolution>& resolution, size_t index) {
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) return false;
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_attr_setstacksize(&attributes, kResolverStack);
    auto* job = new ResolverJob{resolution, index};
    pthread_t thread;
    const bool started = pthread_create(&thread, &attributes, ResolveOne, job) == 0;
    pthread_attr_destroy(&attributes);
    if (!started) delete job;
    return started;
}

// recvfrom without waiting, through recvmsg so that the kernel's count of the datagrams it
// dropped for a full queue (SO_RXQ_OVFL), which comes with each datagram, is kept.
ssize_t ReceiveCounting(int fd, void* buffer, size_t length, sockaddr_storage& sender,
                        socklen_t& senderLength, std::map<int, uint32_t>& drops) {
    iovec part{buffer, length};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(uint32_t))];
    msghdr message{};
    message.msg_name = &sender;
    message.msg_namelen = senderLength;
    message.msg_iov = &part;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    const ssize_t n = recvmsg(fd, &message, MSG_DONTWAIT);
    if (n < 0) return n;
    senderLength = message.msg_namelen;
    for (cmsghdr* c = CMSG_FIRSTHDR(&message); c != nullptr; c = CMSG_NXTHDR(&message, c)) {
        if (c->cmsg_level != SOL_SOCKET || c->cmsg_type != SO_RXQ_OVFL) continue;
        uint32_t dropped = 0;
        std::memcpy(&dropped, CMSG_DATA(c), sizeof dropped);
        drops[fd] = dropped;
    }
    return n;
}

}  // namespace

LinuxIcmp::LinuxIcmp(SocketChoice choice)
    : choice_(choice), interruptFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

LinuxIcmp::~LinuxIcmp() {
    if (interruptFd_ >= 0) close(interruptFd_);
}

int LinuxIcmp::Startup(uint16_t) { return 0; }  // nothing to start on Linux

uintptr_t LinuxIcmp::Open(int family, int protocol) {
    const bool v6 = family == AF_INET6;
    if (choice_ == SocketChoice::RawFirst) {
        const int fd = socket(family, SOCK_RAW | SOCK_CLOEXEC, protocol);
        if (fd >= 0) {
            CountDrops(fd);
            // Without the filters the socket still serves: the probe matches every reply.
            FilterEchoReplies(fd, v6);
            rawFilters_[fd] = RawFilter{v6, kNoIdentifierFilter};
            return static_cast<uintptr_t>(fd);
        }
        if (errno != EPERM && errno != EACCES) return kInvalidSocket;
    }
    const int fd = socket(family, SOCK_DGRAM | SOCK_CLOEXEC, protocol);
    if (fd < 0) return kInvalidSocket;
    CountDrops(fd);
    datagramSockets_[fd] = DatagramSocket{v6, 0};
    return static_cast<uintptr_t>(fd);
}

uintptr_t LinuxIcmp::OpenSocket() { return Open(AF_INET, IPPROTO_ICMP); }

uintptr_t LinuxIcmp::OpenSocket6() { return Open(AF_INET6, IPPROTO_ICMPV6); }

int LinuxIcmp::SetReceiveTimeout(uintptr_t socket, uint32_t milliseconds) {
    return SetTimeout(socket, SO_RCVTIMEO, milliseconds);
}

int LinuxIcmp::SetSendTimeout(uintptr_t socket, uint32_t milliseconds) {
    return SetTimeout(socket, SO_SNDTIMEO, milliseconds);
}

// Literal addresses are read at once; every other name goes to a thread of its own, and the
// call waits for the last of them or for the interrupt. A name whose thread cannot be started
// is resolved here instead.
bool LinuxIcmp::ResolveHosts(const char* const* names, int count, HostAddresses* results) {
    if (interrupted_) return false;
    std::vector<size_t> pending;
    for (int i = 0; i < count; ++i) {
        if (!Lookup(names[i], true, results[i])) pending.push_back(static_cast<size_t>(i));
    }
    if (pending.empty()) return true;

    auto resolution = std::make_shared<Resolution>();
    resolution->doneFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    resolution->names.resize(static_cast<size_t>(count));
    resolution->results.resize(static_cast<size_t>(count));
    for (size_t index : pending) resolution->names[index] = names[index];

    resolution->remaining = static_cast<int>(pending.size()) + 1;  // +1 while starting them
    for (size_t index : pending) {
        if (resolution->doneFd >= 0 && StartResolver(resolution, index)) continue;
        // No thread: this name is resolved here, the others go on meanwhile.
        HostAddresses found;
        Lookup(names[index], false, found);
        FinishOne(*resolution, index, found);
    }
    {
        std::lock_guard<std::mutex> hold(resolution->lock);
        ReleaseOne(*resolution);  // every name has been handed out
    }

    bool interrupted = false;
    if (resolution->doneFd >= 0) {
        while (!WaitFd(resolution->doneFd, -1, interrupted)) {
            if (interrupted) return false;
        }
    }
    std::lock_guard<std::mutex> hold(resolution->lock);
    for (size_t index : pending) results[index] = resolution->results[index];
    return true;
}

bool LinuxIcmp::WaitFd(int fd, int timeoutMs, bool& interrupted) {
    pollfd fds[2] = {{fd, POLLIN, 0}, {interruptFd_, POLLIN, 0}};
    interrupted = false;
    const int n = poll(fds, 2, timeoutMs);
    if (n < 0) return false;
    if (fds[1].revents != 0 || interrupted_) {
        interrupted = true;
        return false;
    }
    return (fds[0].revents & POLLIN) != 0;
}

int LinuxIcmp::SendTo(uintptr_t socket, const uint8_t* data, int length, const IpAddress& to) {
    if (length < 0) return kSocketError;
    sockaddr_storage storage{};
    socklen_t storageLength = 0;
    if (to.family == kAfInet) {
        auto& in = reinterpret_cast<sockaddr_in&>(storage);
        in.sin_family = AF_INET;
        std::memcpy(&in.sin_addr, to.bytes, 4);
        storageLength = sizeof in;
    } else if (to.family == kAfInet6) {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(storage);
        in6.sin6_family = AF_INET6;
        std::memcpy(&in6.sin6_addr, to.bytes, 16);
        in6.sin6_scope_id = to.scope;
        storageLength = sizeof in6;
    } else {
        return kSocketError;
    }
    const ssize_t sent = sendto(Fd(socket), data, static_cast<size_t>(length), 0,
                                reinterpret_cast<const sockaddr*>(&storage), storageLength);
    if (sent < 0) return kSocketError;
    if (length < kIcmpHeaderLength) return static_cast<int>(sent);
    const uint16_t identifier = static_cast<uint16_t>(data[4] | (data[5] << 8));
    auto it = datagramSockets_.find(Fd(socket));
    if (it != datagramSockets_.end()) {
        it->second.identifier = identifier;
        return static_cast<int>(sent);
    }
    // The kernel keeps a datagram socket's replies apart by its identifier; a raw socket is
    // given a filter for the identifier its requests carry, once for each new one.
    auto filtered = rawFilters_.find(Fd(socket));
    if (filtered != rawFilters_.end() && filtered->second.identifier != identifier &&
        FilterIdentifier(Fd(socket), filtered->second.v6, identifier))
        filtered->second.identifier = identifier;
    return static_cast<int>(sent);
}

int LinuxIcmp::WaitReadable(const uintptr_t* sockets, int count, uint32_t milliseconds) {
    if (count > kMaxWaitSockets) count = kMaxWaitSockets;
    pollfd fds[kMaxWaitSockets + 1];
    for (int i = 0; i < count; ++i) {
        // poll passes over a negative descriptor: a socket that is not open never becomes ready.
        fds[i] = {sockets[i] == kInvalidSocket ? -1 : Fd(sockets[i]), POLLIN, 0};
    }
    fds[count] = {interruptFd_, POLLIN, 0};
    if (interrupted_) return kWaitInterrupted;
    const int timeout = milliseconds == kWaitForever ? -1
                        : milliseconds > 0x7FFFFFFFu ? 0x7FFFFFFF
                                                     : static_cast<int>(milliseconds);
    const int n = poll(fds, static_cast<nfds_t>(count + 1), timeout);
    if (interrupted_ || fds[count].revents != 0) return kWaitInterrupted;
    if (n <= 0) return kWaitTimedOut;  // also EINTR: the caller looks at its deadline again
    for (int i = 0; i < count; ++i) {
        if (fds[i].revents != 0) return i;
    }
    return kWaitTimedOut;
}

// A raw or ping socket may hold an error from an ICMP notice about an earlier request; the read
// that reports it consumes it, so one more read reaches the datagrams queued behind it.
int LinuxIcmp::ReceiveQueued(uintptr_t socket, uint8_t* buffer, int length, IpAddress& from) {
    const int n = ReceiveOnce(socket, buffer, length, from);
    if (n != kSocketError || errno == EAGAIN || errno == EWOULDBLOCK) return n;
    return ReceiveOnce(socket, buffer, length, from);
}

int LinuxIcmp::ReceiveOnce(uintptr_t socket, uint8_t* buffer, int length, IpAddress& from) {
    if (length < 0) {
        errno = EINVAL;
        return kSocketError;
    }
    sockaddr_storage sender{};
    socklen_t senderLength = sizeof sender;
    auto it = datagramSockets_.find(Fd(socket));
    if (it == datagramSockets_.end()) {
        const ssize_t n = ReceiveCounting(Fd(socket), buffer, static_cast<size_t>(length), sender,
                                          senderLength, drops_);
        if (n < 0) return kSocketError;
        ToIpAddress(sender, from);
        return static_cast<int>(n);
    }

    // A datagram socket hands up the ICMP message alone, with the kernel's identifier in it.
    uint8_t scratch[kIpHeaderLength + kReceiveScratch];
    const int offset = it->second.v6 ? 0 : kIpHeaderLength;
    const ssize_t n = ReceiveCounting(Fd(socket), scratch + offset, kReceiveScratch, sender,
                                      senderLength, drops_);
    if (n < 0) return kSocketError;
    ToIpAddress(sender, from);
    const int icmpLength = static_cast<int>(n);
    if (!it->second.v6) {
        WriteIpHeader(scratch, icmpLength, reinterpret_cast<const sockaddr_in&>(sender));
    }
    if (icmpLength >= kIcmpHeaderLength) PutIdentifier(scratch + offset, it->second.identifier);
    const int whole = offset + icmpLength;
    const int count = whole < length ? whole : length;
    std::memcpy(buffer, scratch, static_cast<size_t>(count));
    return count;
}

uint32_t LinuxIcmp::DroppedDatagrams(uintptr_t socket) {
    auto it = drops_.find(Fd(socket));
    return it == drops_.end() ? 0 : it->second;
}

void LinuxIcmp::Interrupt() {
    interrupted_ = true;
    const uint64_t one = 1;
    const ssize_t written = write(interruptFd_, &one, sizeof one);  // the flag alone still ends
    (void)written;                                                  // every later wait
}

int LinuxIcmp::CloseSocket(uintptr_t socket) {
    datagramSockets_.erase(Fd(socket));
    rawFilters_.erase(Fd(socket));
    drops_.erase(Fd(socket));
    return close(Fd(socket)) == 0 ? 0 : kSocketError;
}
