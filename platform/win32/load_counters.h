// Win32LoadCounters: the interfaces' 64-bit octet counters through GetIfTable2 (looked up in
// iphlpapi.dll when first asked, so a system without it only fails the reading), software
// loopback left out; the processors' times through GetSystemTimes, whose kernel time includes
// the idle time.
#pragma once

#include "platform/load_counters.h"

class Win32LoadCounters : public LoadCounters {
public:
    bool ReadInterfaces(InterfaceBytes* out, uint32_t capacity, uint32_t& count) override;
    bool ReadProcessorTimes(ProcessorTimes& times) override;
    uint64_t RealMs() override;
    uint32_t LastError() override { return lastError_; }

private:
    uint32_t lastError_ = 0;
};
