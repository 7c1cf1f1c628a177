// IcmpChecksum: the Internet checksum (RFC 1071) of the echo request.
// Words are summed least significant byte first and the result is stored the same way, so the
// two bytes on the wire are the standard checksum in network byte order.
#include "service/service_module.h"

uint32_t IcmpChecksum(const uint8_t* data, int length) {
    uint32_t sum = 0;
    if (data == nullptr || length < 0) length = 0;
    for (int i = 0; i + 1 < length; i += 2) {
        sum += static_cast<uint32_t>(data[i]) | (static_cast<uint32_t>(data[i + 1]) << 8);
    }
    if (length % 2 != 0) sum += data[length - 1];  // the odd byte as a plain value
    uint32_t folded = (sum & 0xFFFFu) + (sum >> 16);
    folded += folded >> 16;
    return ~folded & 0xFFFFu;
}
