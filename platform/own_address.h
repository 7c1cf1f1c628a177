// Whether a connection's peer is this machine itself, on the address forms both backends see:
// loopback (127.0.0.0/8, ::1), an IPv4 address carried in IPv6 (::ffff:a.b.c.d), and the
// addresses of the machine's own interfaces. Platform-neutral; each backend lists its own
// addresses its own way.
#pragma once

#include <cstring>

#include "platform/types.h"

// `address` with an IPv4-mapped IPv6 address (::ffff:a.b.c.d) turned into that IPv4 address.
inline IpAddress Unmapped(const IpAddress& address) {
    static const uint8_t kMappedPrefix[12] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF};
    if (address.family != kAfInet6 || std::memcmp(address.bytes, kMappedPrefix, 12) != 0)
        return address;
    IpAddress v4;
    v4.family = kAfInet;
    std::memcpy(v4.bytes, address.bytes + 12, 4);
    return v4;
}

// 127.0.0.0/8 or ::1 (mapped or not).
inline bool IsLoopback(const IpAddress& address) {
    const IpAddress a = Unmapped(address);
    if (a.family == kAfInet) return a.bytes[0] == 127;
    if (a.family != kAfInet6) return false;
    static const uint8_t kLoopback6[16] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1};
    return std::memcmp(a.bytes, kLoopback6, 16) == 0;
}

// The same address, whatever the form it is written in. A link-local IPv6 address is the same
// only on the same link where both name theirs: another host may use it on another link.
inline bool SameAddress(const IpAddress& a, const IpAddress& b) {
    const IpAddress x = Unmapped(a);
    const IpAddress y = Unmapped(b);
    if (x.family != y.family || (x.family != kAfInet && x.family != kAfInet6)) return false;
    if (std::memcmp(x.bytes, y.bytes, x.family == kAfInet ? 4 : 16) != 0) return false;
    const bool linkLocal =
        x.family == kAfInet6 && x.bytes[0] == 0xFE && (x.bytes[1] & 0xC0) == 0x80;
    return !linkLocal || x.scope == 0 || y.scope == 0 || x.scope == y.scope;
}

// Loopback, or one of the `count` addresses in `own`.
inline bool IsOwnAddress(const IpAddress& peer, const IpAddress* own, int count) {
    if (IsLoopback(peer)) return true;
    for (int i = 0; i < count; ++i)
        if (SameAddress(peer, own[i])) return true;
    return false;
}
