// What the user session probe found at the last step that asked.
#pragma once

#include <cstdint>

enum class SessionHold : uint8_t {
    None,     // not asked, or every session idle for the set minutes
    Recent,   // a session had input within them
    Unknown,  // a session's idleness was not told
    Unasked,  // the list of sessions could not be read
};
