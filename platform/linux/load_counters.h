// LinuxLoadCounters: the interfaces' counters through one rtnetlink dump of the links (each
// link's 64-bit statistics, its flags telling loopback), the processors' times from the first
// line of /proc/stat. The netlink socket is opened per reading and closed after it, so the
// service keeps no descriptor between its steps. Allocates nothing.
#pragma once

#include "platform/load_counters.h"

class LinuxLoadCounters : public LoadCounters {
public:
    bool ReadInterfaces(InterfaceBytes* out, uint32_t capacity, uint32_t& count) override;
    bool ReadProcessorTimes(ProcessorTimes& times) override;
    uint64_t RealMs() override;
    uint32_t LastError() override { return lastError_; }

private:
    uint32_t lastError_ = 0;
};

// The processors' times of a /proc/stat text (its first line, "cpu  user nice system idle iowait
// irq softirq steal ..."): false when the text does not begin so.
bool ParseProcStatCpu(const char* text, ProcessorTimes& times);
