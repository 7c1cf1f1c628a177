// LoadHistory: the readings of the machine's load counters, one every scheduler step and one at
// every look, from which a look takes the average since the look before it. The interfaces'
// totals are added up reading to reading, interface by interface, into one running total that
// only grows: an interface that comes or goes between two readings adds nothing for that gap,
// one whose counter went back (it was reset) adds what it counts since. A reading that failed
// stays in the history as one that a span may not start at.
#pragma once

#include <cstdint>

#include "platform/load_counters.h"

constexpr int kLoadReadings = 128;      // an hour of steps, and the looks between them
constexpr int kLoadInterfaces = 64;     // interfaces compared; more are passed over
constexpr uint64_t kMinLoadSpanMs = 60 * 1000;        // a rate is taken over a minute at least
constexpr uint64_t kMaxLoadSpanMs = 60 * 60 * 1000;   // and over an hour at most
constexpr uint64_t kShortestLoadSpanMs = 1000;        // shorter than a second tells nothing

struct LoadReading {
    uint64_t realMs = 0;
    uint64_t trafficBytes = 0;  // the running total of the interfaces' bytes
    uint64_t cpuBusy = 0;
    uint64_t cpuTotal = 0;
    bool trafficRead = false;
    bool cpuRead = false;
};

// What one look measured over its span.
struct LoadSpan {
    uint64_t spanMs = 0;
    uint64_t bytes = 0;     // traffic over the span
    uint64_t busy = 0;      // processor time busy over the span
    uint64_t total = 0;     // processor time over the span
};

class LoadHistory {
public:
    // Adds a reading: the interfaces (nullptr when they could not be read) and the processors'
    // times (nullptr likewise) at realMs.
    void Add(uint64_t realMs, const InterfaceBytes* interfaces, uint32_t count,
             const ProcessorTimes* times);
    // The span of a look that ends at the latest reading: from the reading at the last look, or,
    // when that is less than kMinLoadSpanMs or more than `longestMs` before, from the newest
    // reading that is at least kMinLoadSpanMs old (failing that, the oldest one there is). Only
    // readings of the same kind (`traffic` or processors) count. False when no such reading is
    // kShortestLoadSpanMs old or more, or the latest reading failed: the look cannot measure.
    bool SpanOfLook(bool traffic, uint64_t longestMs, LoadSpan& span) const;
    // Marks the latest reading as a look's, the start of the next look's span.
    void MarkLook() { lastLookMs_ = count_ > 0 ? At(0).realMs : 0; }
    // The reading `back` readings before the latest (0: the latest); count() readings are kept.
    const LoadReading& At(int back) const {
        return readings_[(next_ + kLoadReadings - 1 - back) % kLoadReadings];
    }
    int count() const { return count_; }

private:
    void AddTraffic(LoadReading& reading, const InterfaceBytes* interfaces, uint32_t count);

    LoadReading readings_[kLoadReadings];
    int next_ = 0;
    int count_ = 0;
    uint64_t lastLookMs_ = 0;
    uint64_t trafficTotal_ = 0;
    InterfaceBytes lastInterfaces_[kLoadInterfaces];
    uint32_t lastInterfaceCount_ = 0;
    bool interfacesKnown_ = false;
};
