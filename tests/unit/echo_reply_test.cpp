// IsOurEchoReply: which received datagrams count as our host's answer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "probes/echo_reply.h"
#include "tests/unit/icmp_datagram.h"

namespace {

constexpr uint16_t kOurs = 700;

struct ReplyCase {
    const char* name;
    DatagramShape shape;
    int cutTo;  // bytes handed to the test; -1 for the whole datagram
    bool counts;
};

TEST(EchoReply, TellsOurRepliesFromEverythingElse) {
    const ReplyCase cases[] = {
        {"reply, header 20", {20, 0, kOurs, 1, 44}, -1, true},
        {"reply, header 24 with options", {24, 0, kOurs, 1, 44}, -1, true},
        {"reply, header 60", {60, 0, kOurs, 1, 44}, -1, true},
        {"late reply: our identifier, an old sequence", {20, 0, kOurs, 65000, 44}, -1, true},
        {"just header plus 8 bytes", {20, 0, kOurs, 1, 8}, -1, true},
        {"one byte short of header plus 8", {20, 0, kOurs, 1, 8}, 27, false},
        {"header 24, short for it", {24, 0, kOurs, 1, 44}, 31, false},
        {"nothing received", {20, 0, kOurs, 1, 44}, 0, false},
        {"our own echo request", {20, 8, kOurs, 1, 44}, -1, false},
        {"destination unreachable", {20, 3, kOurs, 1, 44}, -1, false},
        {"another program's reply", {20, 0, kOurs + 1, 1, 44}, -1, false},
        {"identifier in network order", {20, 0, 0xBC02, 1, 44}, -1, false},
        {"header length 16", {16, 0, kOurs, 1, 44}, -1, false},
        {"header length 0", {0, 0, kOurs, 1, 44}, -1, false},
    };
    for (const ReplyCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = MakeDatagram(c.shape);
        const int length = c.cutTo < 0 ? static_cast<int>(bytes.size()) : c.cutTo;
        // Hand over exactly `length` bytes in a buffer of that size, so that a read past the
        // count is caught by the sanitizers.
        std::vector<uint8_t> received(bytes.begin(), bytes.begin() + length);
        EXPECT_EQ(IsOurEchoReply(received.data(), length, kOurs), c.counts);
    }
}

TEST(EchoReply, ReadsNothingPastTheCount) {
    // A datagram cut right after the type byte of its 24-byte header: the identifier bytes lie
    // beyond the count, and a heap buffer of exactly that size holds it.
    const std::vector<uint8_t> whole = MakeDatagram({24, 0, kOurs, 1, 44});
    for (int length = 0; length < 32; ++length) {
        SCOPED_TRACE(length);
        std::vector<uint8_t> cut(whole.begin(), whole.begin() + length);
        EXPECT_FALSE(IsOurEchoReply(cut.data(), length, kOurs));
    }
    EXPECT_FALSE(IsOurEchoReply(nullptr, 0, kOurs));
    EXPECT_FALSE(IsOurEchoReply(whole.data(), -1, kOurs));
}

}  // namespace
