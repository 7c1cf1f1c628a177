// Win32Icmp: Winsock 2. A raw socket hands up each datagram with its IPv4 header in front.
#include "platform/win32/icmp.h"

#include <winsock2.h>

#include <cstring>

namespace {
SOCKET Sock(uintptr_t socket) { return static_cast<SOCKET>(socket); }

// Winsock takes its time-outs as a DWORD of milliseconds.
int SetTimeout(uintptr_t socket, int option, uint32_t milliseconds) {
    DWORD value = milliseconds;
    return ::setsockopt(Sock(socket), SOL_SOCKET, option, reinterpret_cast<const char*>(&value),
                        sizeof value);
}
}  // namespace

int Win32Icmp::Startup(uint16_t version) {
    WSADATA data;
    return ::WSAStartup(version, &data);
}

uintptr_t Win32Icmp::OpenSocket() {
    return static_cast<uintptr_t>(::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP));
}

int Win32Icmp::SetReceiveTimeout(uintptr_t socket, uint32_t milliseconds) {
    return SetTimeout(socket, SO_RCVTIMEO, milliseconds);
}

int Win32Icmp::SetSendTimeout(uintptr_t socket, uint32_t milliseconds) {
    return SetTimeout(socket, SO_SNDTIMEO, milliseconds);
}

bool Win32Icmp::GetHostByName(const char* name, uint16_t& family, uint32_t& address) {
    hostent* entry = ::gethostbyname(name);
    if (entry == nullptr || entry->h_addr_list == nullptr || entry->h_addr_list[0] == nullptr)
        return false;
    // The first address, with the entry's own length, cut to the four bytes of an IPv4 address.
    size_t length = entry->h_length < 4 ? static_cast<size_t>(entry->h_length) : 4;
    address = 0;
    std::memcpy(&address, entry->h_addr_list[0], length);
    family = static_cast<uint16_t>(entry->h_addrtype);
    return true;
}

uint32_t Win32Icmp::InetAddr(const char* text) { return ::inet_addr(text); }

int Win32Icmp::SendTo(uintptr_t socket, const uint8_t* data, int length, const Ipv4Address& to) {
    sockaddr_in destination;
    std::memset(&destination, 0, sizeof destination);
    destination.sin_family = to.family;
    destination.sin_port = to.port;
    destination.sin_addr.s_addr = to.address;
    return ::sendto(Sock(socket), reinterpret_cast<const char*>(data), length, 0,
                    reinterpret_cast<const sockaddr*>(&destination), sizeof destination);
}

int Win32Icmp::RecvFrom(uintptr_t socket, uint8_t* buffer, int length) {
    sockaddr_in sender;
    int senderLength = sizeof sender;
    return ::recvfrom(Sock(socket), reinterpret_cast<char*>(buffer), length, 0,
                      reinterpret_cast<sockaddr*>(&sender), &senderLength);
}

int Win32Icmp::CloseSocket(uintptr_t socket) { return ::closesocket(Sock(socket)); }
