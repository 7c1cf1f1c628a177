// LinuxIcmp: raw ICMP sockets, or the kernel's ICMP datagram sockets dressed as raw ones.
#include "platform/linux/icmp.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

namespace {

constexpr int kIpHeaderLength = 20;
constexpr int kIcmpHeaderLength = 8;
constexpr int kReceiveScratch = 2048;
constexpr uint8_t kProtocolIcmp = 1;

int Fd(uintptr_t socket) { return static_cast<int>(static_cast<intptr_t>(socket)); }

int SetTimeout(uintptr_t socket, int option, uint32_t milliseconds) {
    timeval tv{};
    tv.tv_sec = static_cast<time_t>(milliseconds / 1000);
    tv.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
    if (setsockopt(Fd(socket), SOL_SOCKET, option, &tv, sizeof tv) != 0) return kSocketError;
    return 0;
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

}  // namespace

int LinuxIcmp::Startup(uint16_t) { return 0; }  // nothing to start on Linux

uintptr_t LinuxIcmp::OpenSocket() {
    if (choice_ == SocketChoice::RawFirst) {
        const int fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd >= 0) return static_cast<uintptr_t>(fd);
        if (errno != EPERM && errno != EACCES) return kInvalidSocket;
    }
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, IPPROTO_ICMP);
    if (fd < 0) return kInvalidSocket;
    datagramSockets_[fd] = 0;
    return static_cast<uintptr_t>(fd);
}

int LinuxIcmp::SetReceiveTimeout(uintptr_t socket, uint32_t milliseconds) {
    return SetTimeout(socket, SO_RCVTIMEO, milliseconds);
}

int LinuxIcmp::SetSendTimeout(uintptr_t socket, uint32_t milliseconds) {
    return SetTimeout(socket, SO_SNDTIMEO, milliseconds);
}

bool LinuxIcmp::GetHostByName(const char* name, uint16_t& family, uint32_t& address) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_RAW;
    hints.ai_protocol = IPPROTO_ICMP;
    addrinfo* found = nullptr;
    if (getaddrinfo(name, nullptr, &hints, &found) != 0 || found == nullptr) return false;
    bool ok = false;
    if (found->ai_family == AF_INET && found->ai_addrlen >= sizeof(sockaddr_in)) {
        sockaddr_in in{};
        std::memcpy(&in, found->ai_addr, sizeof in);
        family = kAfInet;
        address = in.sin_addr.s_addr;
        ok = true;
    }
    freeaddrinfo(found);
    return ok;
}

uint32_t LinuxIcmp::InetAddr(const char* text) { return inet_addr(text); }

int LinuxIcmp::SendTo(uintptr_t socket, const uint8_t* data, int length, const Ipv4Address& to) {
    if (length < 0) return kSocketError;
    sockaddr_in address{};
    address.sin_family = to.family == kAfInet ? AF_INET : static_cast<sa_family_t>(to.family);
    address.sin_port = htons(to.port);
    address.sin_addr.s_addr = to.address;
    const ssize_t sent = sendto(Fd(socket), data, static_cast<size_t>(length), 0,
                                reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (sent < 0) return kSocketError;
    auto it = datagramSockets_.find(Fd(socket));
    if (it != datagramSockets_.end() && length >= kIcmpHeaderLength) {
        it->second = static_cast<uint16_t>(data[4] | (data[5] << 8));
    }
    return static_cast<int>(sent);
}

int LinuxIcmp::RecvFrom(uintptr_t socket, uint8_t* buffer, int length) {
    if (length < 0) return kSocketError;
    auto it = datagramSockets_.find(Fd(socket));
    if (it == datagramSockets_.end()) {
        sockaddr_in from{};
        socklen_t fromLength = sizeof from;
        const ssize_t n = recvfrom(Fd(socket), buffer, static_cast<size_t>(length), 0,
                                   reinterpret_cast<sockaddr*>(&from), &fromLength);
        return n < 0 ? kSocketError : static_cast<int>(n);
    }

    // A datagram socket hands up the ICMP message alone, with the kernel's identifier in it.
    uint8_t scratch[kIpHeaderLength + kReceiveScratch];
    sockaddr_in from{};
    socklen_t fromLength = sizeof from;
    const ssize_t n = recvfrom(Fd(socket), scratch + kIpHeaderLength, kReceiveScratch, 0,
                               reinterpret_cast<sockaddr*>(&from), &fromLength);
    if (n < 0) return kSocketError;
    const int icmpLength = static_cast<int>(n);
    WriteIpHeader(scratch, icmpLength, from);
    if (icmpLength >= kIcmpHeaderLength) {
        scratch[kIpHeaderLength + 4] = static_cast<uint8_t>(it->second & 0xFF);
        scratch[kIpHeaderLength + 5] = static_cast<uint8_t>(it->second >> 8);
    }
    const int whole = kIpHeaderLength + icmpLength;
    const int count = whole < length ? whole : length;
    std::memcpy(buffer, scratch, static_cast<size_t>(count));
    return count;
}

int LinuxIcmp::CloseSocket(uintptr_t socket) {
    datagramSockets_.erase(Fd(socket));
    return close(Fd(socket)) == 0 ? 0 : kSocketError;
}
