// IsOurEchoReply: the one test a received datagram must pass to count as an answer.
#include "probes/echo_reply.h"

namespace {

constexpr int kMinIpHeaderLength = 20;
constexpr int kIcmpHeaderLength = 8;
constexpr uint8_t kEchoReplyType = 0;

}  // namespace

bool IsOurEchoReply(const uint8_t* datagram, int length, uint16_t identifier) {
    if (datagram == nullptr || length < 1) return false;
    const int headerLength = (datagram[0] & 0x0F) * 4;
    if (headerLength < kMinIpHeaderLength) return false;
    if (length < headerLength + kIcmpHeaderLength) return false;
    const uint8_t* icmp = datagram + headerLength;
    if (icmp[0] != kEchoReplyType) return false;
    const uint16_t carried = static_cast<uint16_t>(icmp[4] | (icmp[5] << 8));
    return carried == identifier;
}
