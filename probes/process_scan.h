// Why the last process scan could not look, when it could not: such a scan counts as use.
#pragma once

#include <cstdint>

enum class ProcessBlind : uint8_t {
    None,        // the scan looked at every process
    NoList,      // the process list could not be read
    Unreadable,  // a running process could not be read for any of its names
};
