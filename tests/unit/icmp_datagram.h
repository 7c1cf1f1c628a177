// Builds received datagrams for the host probe's tests: an IPv4 header of a chosen length in
// front of an ICMP message whose identifier is written least significant byte first.
#pragma once

#include <cstdint>
#include <vector>

struct DatagramShape {
    int headerLength = 20;  // bytes; a multiple of 4 from 0 to 60
    uint8_t type = 0;       // 0 echo reply, 8 echo request, 3 unreachable
    uint16_t identifier = 0;
    uint16_t sequence = 0;
    int icmpLength = 44;  // bytes of ICMP message after the header
};

inline std::vector<uint8_t> MakeDatagram(const DatagramShape& shape) {
    std::vector<uint8_t> bytes(static_cast<size_t>(shape.headerLength + shape.icmpLength), 0);
    if (bytes.empty()) return bytes;
    bytes[0] = static_cast<uint8_t>(0x40 | ((shape.headerLength / 4) & 0x0F));
    auto put = [&](int offset, uint8_t value) {
        if (offset < static_cast<int>(bytes.size())) bytes[static_cast<size_t>(offset)] = value;
    };
    const int icmp = shape.headerLength;
    put(icmp, shape.type);
    put(icmp + 4, static_cast<uint8_t>(shape.identifier & 0xFF));
    put(icmp + 5, static_cast<uint8_t>(shape.identifier >> 8));
    put(icmp + 6, static_cast<uint8_t>(shape.sequence & 0xFF));
    put(icmp + 7, static_cast<uint8_t>(shape.sequence >> 8));
    return bytes;
}
