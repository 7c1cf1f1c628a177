// The Internet checksum. PLACEHOLDER.
#include "service/service_module.h"

uint32_t IcmpChecksum(const uint8_t*, int) { return 0; }
