// IcmpChecksum: the bytes it yields, stored least significant byte first, are the standard
// Internet checksum in network byte order.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "service/service_module.h"

namespace {

// The checksum's two bytes as the probe puts them on the wire.
std::vector<uint8_t> WireBytes(uint32_t checksum) {
    return {static_cast<uint8_t>(checksum & 0xFF), static_cast<uint8_t>((checksum >> 8) & 0xFF)};
}

// RFC 1071 as a receiver reads it: big-endian words, an odd byte padded with zero on the right.
uint16_t NetworkOrderChecksum(const std::vector<uint8_t>& data) {
    uint32_t sum = 0;
    for (size_t i = 0; i < data.size(); i += 2) {
        uint32_t word = static_cast<uint32_t>(data[i]) << 8;
        if (i + 1 < data.size()) word |= data[i + 1];
        sum += word;
        sum = (sum & 0xFFFF) + (sum >> 16);
    }
    return static_cast<uint16_t>(~sum);
}

struct ChecksumCase {
    const char* name;
    std::vector<uint8_t> data;
    std::vector<uint8_t> wire;
};

TEST(IcmpChecksum, MatchesTheWorkedExamples) {
    const ChecksumCase cases[] = {
        // RFC 1071 section 3: the sum of these words is ddf2, its complement 220d.
        {"rfc1071 example", {0x00, 0x01, 0xF2, 0x03, 0xF4, 0xF5, 0xF6, 0xF7}, {0x22, 0x0D}},
        {"empty", {}, {0xFF, 0xFF}},
        {"one odd byte", {0x01}, {0xFE, 0xFF}},
        {"odd tail padded on the right", {0x12, 0x34, 0x56}, {0x97, 0xCB}},
        {"carry folded twice", {0xFF, 0xFF, 0xFF, 0xFF}, {0x00, 0x00}},
    };
    for (const ChecksumCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WireBytes(IcmpChecksum(c.data.data(), static_cast<int>(c.data.size()))), c.wire);
    }
}

TEST(IcmpChecksum, AgreesWithANetworkOrderReceiverForEveryLength) {
    std::mt19937 random(1071);
    for (int length = 0; length <= 65; ++length) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> data(static_cast<size_t>(length));
        for (uint8_t& b : data) b = static_cast<uint8_t>(random());
        const uint16_t expected = NetworkOrderChecksum(data);
        const std::vector<uint8_t> wire = WireBytes(IcmpChecksum(data.data(), length));
        EXPECT_EQ(wire[0], expected >> 8);
        EXPECT_EQ(wire[1], expected & 0xFF);
        EXPECT_EQ(IcmpChecksum(data.data(), length) >> 16, 0u);
    }
}

TEST(IcmpChecksum, AMessageCarryingItsChecksumVerifies) {
    std::vector<uint8_t> message(44, 0x45);
    message[0] = 8;
    message[1] = 0;
    message[2] = message[3] = 0;
    const std::vector<uint8_t> wire = WireBytes(IcmpChecksum(message.data(), 44));
    message[2] = wire[0];
    message[3] = wire[1];
    EXPECT_EQ(NetworkOrderChecksum(message), 0);
}

}  // namespace
