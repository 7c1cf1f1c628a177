// KeptStartNames: the processes of the last scans known to be named nothing by their command
// name and arguments.
#include "probes/kept_start_names.h"

#include <algorithm>
#include <cstring>

void KeptStartNames::BeginScan(const char (&names)[kProcSlots][kNameSize], bool afresh) {
    ++scan_;
    next_.clear();
    if (afresh || std::memcmp(names_, names, sizeof names_) != 0) {
        kept_.clear();
        std::memcpy(names_, names, sizeof names_);
    }
}

const KeptStartNames::Entry* KeptStartNames::Find(uint32_t id) const {
    const auto at = std::lower_bound(kept_.begin(), kept_.end(), id,
                                     [](const Entry& e, uint32_t wanted) { return e.id < wanted; });
    return at != kept_.end() && at->id == id ? &*at : nullptr;
}

bool KeptStartNames::NamesNothing(uint32_t id, uint64_t identity, uint64_t executableKey) {
    if (identity == 0) return false;
    const Entry* entry = Find(id);
    if (entry == nullptr || entry->identity != identity || entry->executable != executableKey)
        return false;
    // The scan counter wraps; the distance to the scan that reads it again does not.
    if (static_cast<int32_t>(entry->readAgainAt - scan_) <= 0) return false;
    next_.push_back(*entry);
    return true;
}

void KeptStartNames::Keep(uint32_t id, uint64_t identity, uint64_t executableKey) {
    if (identity == 0) return;
    // The next scan whose number, with the id, is a multiple of kRereadScans: every process is
    // read again kRereadScans scans apart, and each scan reads about an equal share of them.
    const uint32_t readAgainAt = scan_ + kRereadScans - (scan_ + id) % kRereadScans;
    next_.push_back({id, readAgainAt, identity, executableKey});
}

void KeptStartNames::EndScan() {
    const auto byId = [](const Entry& a, const Entry& b) { return a.id < b.id; };
    if (!std::is_sorted(next_.begin(), next_.end(), byId))
        std::sort(next_.begin(), next_.end(), byId);
    kept_.swap(next_);
    next_.clear();
}

uint64_t KeptStartNames::ExecutableKey(const char* name) {
    uint64_t key = 14695981039346656037ull;  // FNV-1a
    for (; *name != '\0'; ++name)
        key = (key ^ static_cast<unsigned char>(*name)) * 1099511628211ull;
    return key;
}
