// The peer's text against the system's own: inet_ntop writes every IPv4 address and the
// shortest form of every IPv6 address, over generated addresses with zero runs of every length
// and place.
#include <gtest/gtest.h>

#include <arpa/inet.h>

#include <cstring>
#include <string>

#include "probes/peer_text.h"

namespace {

std::string Ntop(const IpAddress& a) {
    char text[INET6_ADDRSTRLEN];
    inet_ntop(a.family == kAfInet ? AF_INET : AF_INET6, a.bytes, text, sizeof text);
    return text;
}

TEST(PeerText, WritesAddressesAsTheSystemDoes) {
    uint32_t state = 7;
    const auto next = [&] { return state = state * 1664525u + 1013904223u; };
    for (int round = 0; round < 20000; ++round) {
        IpAddress a;
        const bool v6 = round % 4 != 0;
        a.family = v6 ? kAfInet6 : kAfInet;
        for (int i = 0; i < 16; ++i) a.bytes[i] = static_cast<uint8_t>(next() >> 24);
        if (v6) {
            // Zero groups at random: runs of every length, at every place, several at once.
            const uint32_t zeros = next() >> 8;
            for (int g = 0; g < 8; ++g)
                if (zeros >> g & 1) a.bytes[2 * g] = a.bytes[2 * g + 1] = 0;
            // Now and then a group with only one zero byte, which is no zero group.
            if (round % 7 == 0) a.bytes[2 * (next() >> 29)] = 0;
        }
        const uint16_t port = static_cast<uint16_t>(next() >> 16);
        // An IPv4-mapped or -compatible form is written by inet_ntop in dotted quads; the log
        // gives the peer as the backends hand it over (a mapped peer already as IPv4), so such
        // addresses are left to their own case.
        if (v6 && a.bytes[0] == 0 && a.bytes[1] == 0 && Ntop(a).find('.') != std::string::npos)
            continue;
        char text[kPeerTextSize];
        FormatPeer(a, port, text, sizeof text);
        // Built by appending: GCC 12 warns (-Werror=restrict) on a literal + string here.
        std::string expected = v6 ? std::string("[") : std::string();
        expected.append(Ntop(a));
        expected.append(v6 ? "]:" : ":");
        expected.append(std::to_string(port));
        ASSERT_EQ(text, expected);
    }
}

TEST(PeerText, ALinkLocalPeerKeepsItsInterfaceAndACutTextEndsInItsRoom) {
    IpAddress a;
    a.family = kAfInet6;
    a.bytes[0] = 0xfe;
    a.bytes[1] = 0x80;
    a.bytes[15] = 9;
    a.scope = 4294967295u;
    char text[kPeerTextSize];
    FormatPeer(a, 65535, text, sizeof text);
    EXPECT_STREQ(text, "[fe80::9%4294967295]:65535");
    char small[8];
    std::memset(small, 'x', sizeof small);
    FormatPeer(a, 65535, small, sizeof small);
    EXPECT_STREQ(small, "[fe80::");
}

}  // namespace
