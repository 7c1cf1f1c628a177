// LoadHistory: the running totals of the load readings and the span of a look.
#include "probes/load_history.h"

namespace {

// The bytes of `now` since `before`, interface by interface; an interface that is not in both
// adds nothing, one whose counter went back adds what it counts since it was reset.
uint64_t BytesSince(const InterfaceBytes* before, uint32_t beforeCount, const InterfaceBytes* now,
                    uint32_t nowCount) {
    uint64_t sum = 0;
    for (uint32_t i = 0; i < nowCount; ++i) {
        for (uint32_t j = 0; j < beforeCount; ++j) {
            if (before[j].index != now[i].index) continue;
            // The test comes before the subtraction because the counters are unsigned: 900 then
            // 1500 adds 600, while 900 then 200 adds 200 instead of wrapping to a huge number.
            sum += now[i].bytes >= before[j].bytes ? now[i].bytes - before[j].bytes : now[i].bytes;
            break;
        }
    }
    return sum;
}

}  // namespace

void LoadHistory::AddTraffic(LoadReading& reading, const InterfaceBytes* interfaces,
                             uint32_t count) {
    if (count > kLoadInterfaces) count = kLoadInterfaces;
    // The first listing only sets the baseline, so what the interfaces counted before it is not
    // taken for traffic. After a failed reading the old baseline stays, and the next good one adds
    // the gap's bytes.
    if (interfacesKnown_)
        trafficTotal_ += BytesSince(lastInterfaces_, lastInterfaceCount_, interfaces, count);
    for (uint32_t i = 0; i < count; ++i) lastInterfaces_[i] = interfaces[i];
    lastInterfaceCount_ = count;
    interfacesKnown_ = true;
    reading.trafficBytes = trafficTotal_;
    reading.trafficRead = true;
}

void LoadHistory::Add(uint64_t realMs, const InterfaceBytes* interfaces, uint32_t count,
                      const ProcessorTimes* times) {
    LoadReading reading;
    reading.realMs = realMs;
    if (interfaces != nullptr) AddTraffic(reading, interfaces, count);
    if (times != nullptr) {
        reading.cpuBusy = times->busy;
        reading.cpuTotal = times->total;
        reading.cpuRead = true;
    }
    readings_[next_] = reading;
    next_ = (next_ + 1) % kLoadReadings;
    if (count_ < kLoadReadings) ++count_;
}

bool LoadHistory::SpanOfLook(bool traffic, uint64_t longestMs, LoadSpan& span) const {
    span = LoadSpan{};
    if (count_ == 0) return false;
    const auto read = [traffic](const LoadReading& r) { return traffic ? r.trafficRead : r.cpuRead; };
    const LoadReading& end = At(0);
    if (!read(end)) return false;
    // When the clock was set back behind the last look, this wraps to a huge value, fails the
    // longestMs test below and leaves the choice to the age rule.
    const uint64_t sinceLook = end.realMs - lastLookMs_;
    const bool fromLook = lastLookMs_ != 0 && sinceLook >= kMinLoadSpanMs && sinceLook <= longestMs;
    const LoadReading* start = nullptr;
    for (int back = 1; back < count_; ++back) {
        const LoadReading& r = At(back);
        if (!read(r) || r.realMs > end.realMs) continue;
        const uint64_t age = end.realMs - r.realMs;
        // From a look, the walk ends at the look's own reading, or at the nearest later one if
        // that failed for this kind. Otherwise it ends at the first reading a minute old: ages of
        // 20, 50 and 80 s give 80 s. One older than longestMs is taken only when nothing newer was
        // found.
        if (fromLook ? r.realMs < lastLookMs_ : age > longestMs && start != nullptr) break;
        start = &r;
        if (fromLook ? r.realMs == lastLookMs_ : age >= kMinLoadSpanMs) break;
    }
    if (start == nullptr || end.realMs - start->realMs < kShortestLoadSpanMs) return false;
    span.spanMs = end.realMs - start->realMs;
    if (traffic) {
        span.bytes = end.trafficBytes - start->trafficBytes;
    } else if (end.cpuTotal >= start->cpuTotal && end.cpuBusy >= start->cpuBusy) {
        // Totals that stood still pass with span.total 0, so a caller must test for zero before
        // dividing, as CheckLoad does.
        span.busy = end.cpuBusy - start->cpuBusy;
        span.total = end.cpuTotal - start->cpuTotal;
    } else {
        return false;  // the processors' totals went back: nothing to compare
    }
    return true;
}
