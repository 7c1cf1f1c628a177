// LinuxLoadCounters: the interfaces' counters through one rtnetlink dump of the links' 64-bit
// statistics (RTM_GETSTATS, which leaves out everything else of a link; loopback is interface 1
// in every network namespace), the processors' times from the first line of /proc/stat. The
// netlink socket and /proc/stat are opened at the first reading and kept for the run, since
// opening costs about as much as the reading; a reading that fails closes its descriptor, and
// the next opens another. Used by one
// thread at a time; allocates nothing.
#pragma once

#include <cstddef>

#include "platform/load_counters.h"

class LinuxLoadCounters : public LoadCounters {
public:
    LinuxLoadCounters() = default;
    LinuxLoadCounters(const LinuxLoadCounters&) = delete;
    LinuxLoadCounters& operator=(const LinuxLoadCounters&) = delete;
    ~LinuxLoadCounters() override;

    bool ReadInterfaces(InterfaceBytes* out, uint32_t capacity, uint32_t& count) override;
    bool ReadProcessorTimes(ProcessorTimes& times) override;
    uint64_t RealMs() override;
    uint32_t LastError() override { return lastError_; }

private:
    static constexpr size_t kReceiveSize = 16 * 1024;
    bool OpenRoute();
    void Fail(uint32_t error);

    int route_ = -1;
    int stat_ = -1;
    uint32_t sequence_ = 0;
    uint32_t lastError_ = 0;
    alignas(8) char buffer_[kReceiveSize];
};

// The processors' times of a /proc/stat text (its first line, "cpu  user nice system idle iowait
// irq softirq steal ..."): false when the text does not begin so.
bool ParseProcStatCpu(const char* text, ProcessorTimes& times);
