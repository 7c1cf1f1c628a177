// LoadCounters: the machine's running totals that tell how busy it is, read as the system keeps
// them: the bytes each network interface has received and sent, and the time the processors
// have spent busy and in all. The totals only grow, except where an interface is reset or made
// anew; the reader compares two readings of the same interface, by its index. Each reading is
// stamped with the real monotonic milliseconds at which it was taken, whatever time the caller's
// clock keeps, so that a rate is a real rate. On Linux: the interfaces' 64-bit counters over
// rtnetlink (RTM_GETLINK), /proc/stat for the processors; on Windows: GetIfTable2 and
// GetSystemTimes.
#pragma once

#include <cstdint>

// One interface's totals; loopback interfaces are never listed.
struct InterfaceBytes {
    uint32_t index = 0;  // the system's interface index
    uint64_t bytes = 0;  // received plus sent, since the interface came up
};

// The processors' times, in the system's own units, summed over every processor.
struct ProcessorTimes {
    uint64_t busy = 0;   // all but idle (and, where the system counts it apart, waiting for I/O)
    uint64_t total = 0;  // everything
};

class LoadCounters {
public:
    virtual ~LoadCounters() = default;
    // The totals of every interface but loopback into `out` (room for `capacity`), their number
    // into `count` (at most capacity; more interfaces than that are passed over). False, with
    // LastError(), when the system could not be asked.
    virtual bool ReadInterfaces(InterfaceBytes* out, uint32_t capacity, uint32_t& count) = 0;
    // The processors' times; false, with LastError(), when they could not be read.
    virtual bool ReadProcessorTimes(ProcessorTimes& times) = 0;
    // The real monotonic milliseconds now (CLOCK_MONOTONIC, GetTickCount64).
    virtual uint64_t RealMs() = 0;
    virtual uint32_t LastError() = 0;
};
