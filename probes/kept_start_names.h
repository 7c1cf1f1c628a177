// KeptStartNames: the processes whose command name and arguments were read in a scan and named
// no listed program, kept from one scan to the next so that a repeated scan need not read them
// again. Reading them costs two files per process, several times the rest of a scan.
//
// An entry holds while the process keeps its id, its identity (a number that the system gives
// each new process anew; 0 where it gives none, and then nothing is kept) and the name of its
// executable, which a scan reads every time. Each entry is read afresh at the latest every
// kRereadScans-th scan, the scans staggered by id: a process that renames itself, or runs the
// same executable anew under other arguments, is seen within that many scans. A scan afresh uses
// nothing kept; it is the scan whose "nothing found" may power the machine off.
//
// The entries follow the ids in ascending order, as the enumeration gives them. Both lists grow
// to the machine's size and are kept, so a scan allocates only on a machine with more processes
// than ever before.
#pragma once

#include <cstdint>
#include <vector>

#include "probes/process_scan.h"
#include "settings/settings.h"

class KeptStartNames {
public:
    static constexpr uint32_t kRereadScans = 8;

    // Begins a scan under the listed names `names`. Whatever was kept under other names, or is
    // not to be used by a scan `afresh`, is dropped.
    void BeginScan(const char (&names)[kProcSlots][kNameSize], bool afresh);
    // Whether process `id`, with `identity` and an executable named by `executableKey`, was read
    // in a recent scan and named nothing; when so it stays kept for the next scan.
    bool NamesNothing(uint32_t id, uint64_t identity, uint64_t executableKey);
    // Records that process `id` was read in this scan and named nothing.
    void Keep(uint32_t id, uint64_t identity, uint64_t executableKey);
    // Ends the scan: what it kept is what the next scan finds. A scan that ended at a match
    // has kept only the processes before it; the others are read again next time.
    void EndScan();

    // The key of an executable's name for NamesNothing and Keep.
    static uint64_t ExecutableKey(const char* name);

private:
    struct Entry {
        uint32_t id;
        uint32_t readAgainAt;  // the scan that reads this process afresh
        uint64_t identity;
        uint64_t executable;
    };
    const Entry* Find(uint32_t id) const;

    std::vector<Entry> kept_;  // from the scans before, ascending by id
    std::vector<Entry> next_;  // for the scans after
    char names_[kProcSlots][kNameSize] = {};
    uint32_t scan_ = 0;
};
