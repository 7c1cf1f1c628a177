// The text of a connection's peer for the log and the living status: "192.0.2.7:50412", or
// "[2001:db8::7]:50412" with the IPv6 address in its shortest form (the longest run of two or
// more zero groups written "::", the first of equal runs; lower-case hex), and "%N" after a
// link-local address's interface number.
#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/types.h"

// Room for the longest peer: "[" 39 address characters, "%" and ten digits, "]:65535".
constexpr size_t kPeerTextSize = 64;

void FormatPeer(const IpAddress& address, uint16_t port, char* text, size_t size);
