// The reply test of the host probe: is a received datagram an echo reply carrying our identifier?
#pragma once

#include <cstdint>

// `datagram` holds `length` received bytes, an IPv4 header in front. True when the header length
// is at least 20 bytes, the datagram holds that header and 8 bytes of ICMP message, the ICMP type
// is 0 (echo reply) and the identifier, read least significant byte first as the request wrote
// it, equals `identifier`. No byte at or past `length` is read.
bool IsOurEchoReply(const uint8_t* datagram, int length, uint16_t identifier);
