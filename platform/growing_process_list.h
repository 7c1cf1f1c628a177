// GrowingProcessList: the machine's process list read whole through Processes::EnumProcesses,
// for a Processes whose system hands its list over only all at once (Windows' EnumProcesses, the
// tests' scripted list). The list grows while the enumeration fills it, and is kept grown.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/processes.h"

class GrowingProcessList {
public:
    // VisitProcesses through `processes.EnumProcesses`: lists every process, then hands each to
    // `visitor` in the system's order until the visitor ends it. False when the enumeration
    // fails (the facility's LastError() says why).
    bool Visit(Processes& processes, ProcessVisitor& visitor) {
        uint32_t count = 0;
        if (!List(processes, count)) return false;
        for (uint32_t i = 0; i < count; ++i)
            if (!visitor.Visit(listed_[i])) break;
        return true;
    }

    // The first size of the list, and the largest: far above any machine's process count (the
    // largest Linux pid limit); the list stops growing there.
    static constexpr size_t kFirstCapacity = 256;
    static constexpr size_t kMaxCapacity = size_t{1} << 22;

private:
    // Enumerates into listed_, doubling it while the enumeration fills it whole, and sets `count`
    // to the ids listed; false when the enumeration fails.
    bool List(Processes& processes, uint32_t& count) {
        if (listed_.size() < kFirstCapacity) listed_.resize(kFirstCapacity);
        for (;;) {
            const uint32_t capacity = static_cast<uint32_t>(listed_.size());
            uint32_t bytes = 0;
            if (!processes.EnumProcesses(listed_.data(), capacity * 4, bytes)) return false;
            count = std::min<uint32_t>(bytes / 4, capacity);
            if (count < capacity || listed_.size() >= kMaxCapacity) return true;
            listed_.resize(listed_.size() * 2);
        }
    }

    // Grown to the machine's size and kept, so that an enumeration allocates only on a machine
    // with more processes than ever before.
    std::vector<uint32_t> listed_;
};
