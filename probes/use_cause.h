// What a probe saw that made the step count the machine as in use. The last cause is kept on the
// module so that the step's outcome (an extension, a postponement) can be told by what held it.
#pragma once

#include <cstdint>

enum class UseCause : uint8_t {
    None,     // no probe has found use yet this run
    Program,  // a listed program runs (or the process scan could not look)
    Lock,     // a program holds a shutdown lock (or the locks could not be read)
    Client,   // a listed client answered (or the host probe could not look)
    Port,     // a connection from another host to a listed port of this machine
    Session,  // a user session with recent input
    Traffic,  // network traffic above its setting
    Cpu,      // a processor busier than its setting
};

// The number of causes, None included, for tables indexed by cause.
constexpr int kUseCauseCount = static_cast<int>(UseCause::Cpu) + 1;
