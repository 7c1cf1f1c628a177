// FakeLoadCounters: interface totals, processor times and a real clock that the test sets; each
// reading is counted, and a reading can be made to fail.
#pragma once

#include <vector>

#include "platform/load_counters.h"

class FakeLoadCounters : public LoadCounters {
public:
    bool ReadInterfaces(InterfaceBytes* out, uint32_t capacity, uint32_t& count) override {
        ++interfaceReads;
        count = 0;
        if (interfacesFail) return false;
        for (const InterfaceBytes& one : interfaces) {
            if (count < capacity) out[count++] = one;
        }
        return true;
    }
    bool ReadProcessorTimes(ProcessorTimes& out) override {
        ++processorReads;
        if (processorsFail) return false;
        out = times;
        return true;
    }
    uint64_t RealMs() override { return realMs; }
    uint32_t LastError() override { return error; }

    // Moves the clock on by `ms` and the first interface's total by `bytes`, the processors'
    // times by `busy` of `total`.
    void Advance(uint64_t ms, uint64_t bytes, uint64_t busy = 0, uint64_t total = 0) {
        realMs += ms;
        if (!interfaces.empty()) interfaces[0].bytes += bytes;
        times.busy += busy;
        times.total += total;
    }

    std::vector<InterfaceBytes> interfaces{{2, 1000000}};
    ProcessorTimes times{500, 10000};
    uint64_t realMs = 1000000;
    bool interfacesFail = false;
    bool processorsFail = false;
    uint32_t error = 13;
    int interfaceReads = 0;
    int processorReads = 0;
};
