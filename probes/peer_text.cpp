// FormatPeer: the peer of a connection as text (see the header).
#include "probes/peer_text.h"

#include <cstdio>

namespace {

// The longest run of two or more zero groups: its first group and length, length 0 for none.
void LongestZeroRun(const uint16_t (&groups)[8], int& start, int& length) {
    start = 0;
    length = 0;
    for (int i = 0; i < 8;) {
        int run = 0;
        while (i + run < 8 && groups[i + run] == 0) ++run;
        // The strict comparison keeps the earlier of equal runs: in 2001:db8:0:0:1:0:0:1 both are
        // two groups long, and start stays 2.
        if (run >= 2 && run > length) {
            start = i;
            length = run;
        }
        i += run == 0 ? 1 : run;
    }
}

void FormatIpv6(const IpAddress& address, char* text, size_t size) {
    uint16_t groups[8];
    for (int i = 0; i < 8; ++i)
        groups[i] = static_cast<uint16_t>(address.bytes[2 * i] << 8 | address.bytes[2 * i + 1]);
    int start = 0;
    int length = 0;
    LongestZeroRun(groups, start, length);
    size_t used = 0;
    text[0] = '\0';
    const auto put = [&](const char* part) {
        // snprintf returns the length it wanted to write, so after a cut part used can reach or
        // pass size; without this test size - used would wrap.
        if (used >= size) return;
        const int n = std::snprintf(text + used, size - used, "%s", part);
        if (n > 0) used += static_cast<size_t>(n);
    };
    char part[16];
    for (int i = 0; i < 8; ++i) {
        if (length != 0 && i == start) {
            put("::");
            i += length - 1;
            continue;
        }
        // The "::" already separates the group after it, which therefore gets no colon. For
        // 2001:db8::7, start is 2 and length 5: the loop puts "2001", ":db8" and "::", jumps to
        // group 7 and puts "7".
        const bool afterRun = length != 0 && i == start + length;
        std::snprintf(part, sizeof part, i == 0 || afterRun ? "%x" : ":%x", groups[i]);
        put(part);
    }
    // The mask keeps the top two bits of the second byte, so first groups fe80 to febf count as
    // link-local.
    const bool linkLocal = address.bytes[0] == 0xFE && (address.bytes[1] & 0xC0) == 0x80;
    if (linkLocal && address.scope != 0) {
        std::snprintf(part, sizeof part, "%%%u", address.scope);
        put(part);
    }
}

}  // namespace

void FormatPeer(const IpAddress& address, uint16_t port, char* text, size_t size) {
    if (size == 0) return;
    const uint8_t* b = address.bytes;
    if (address.family == kAfInet6) {
        char inner[kPeerTextSize];
        FormatIpv6(address, inner, sizeof inner);
        std::snprintf(text, size, "[%s]:%u", inner, static_cast<unsigned>(port));
        return;
    }
    // Any family other than kAfInet6 ends here and is written from the first four bytes.
    std::snprintf(text, size, "%u.%u.%u.%u:%u", b[0], b[1], b[2], b[3],
                  static_cast<unsigned>(port));
}
