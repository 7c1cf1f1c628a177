// Reading logind's inhibitor list from its ListInhibitors reply, entry by entry.
#include "platform/linux/inhibitors.h"

#include <algorithm>
#include <cstring>

#include "platform/linux/logind_bus.h"

namespace {

// Asks logind for its inhibitors and walks the reply only as far as the first entry that both
// names shutdown and blocks; the caller's lock is written for that entry alone and stays untouched
// on None or Unknown.
bool ListsShutdown(const char* what) {
    for (const char* start = what;;) {
        const char* colon = std::strchr(start, ':');
        // Whole items are compared: "sleep:shutdown" gives lengths 5 and 8 and matches at the
        // second, while a longer word that merely begins with "shutdown" fails on length.
        const size_t length =
            colon != nullptr ? static_cast<size_t>(colon - start) : std::strlen(start);
        if (length == 8 && std::strncmp(start, "shutdown", 8) == 0) return true;
        if (colon == nullptr) return false;
        start = colon + 1;
    }
}

void CopyCut(char* to, size_t size, const char* from) {
    // Needs a size of at least 1, as 0 would wrap around; one byte is kept for the terminator.
    const size_t length = std::min(std::strlen(from), size - 1);
    std::memcpy(to, from, length);
    to[length] = '\0';
}

// The first blocking shutdown lock of the reply; Unknown when it is not an a(ssssuu).
LockQuery FirstShutdownBlock(sd_bus_message* reply, ShutdownLock& lock) {
    if (sd_bus_message_enter_container(reply, 'a', "(ssssuu)") < 0) return LockQuery::Unknown;
    for (;;) {
        const char* what = nullptr;
        const char* who = nullptr;
        const char* why = nullptr;
        const char* mode = nullptr;
        uint32_t uid = 0;
        uint32_t pid = 0;
        const int r = sd_bus_message_read(reply, "(ssssuu)", &what, &who, &why, &mode, &uid, &pid);
        if (r < 0) return LockQuery::Unknown;
        // Zero marks the end of the array, so the whole list was read without a match.
        if (r == 0) return LockQuery::None;
        if (!ListsShutdown(what) || std::strcmp(mode, "block") != 0) continue;
        // The strings read point into the reply message, so they are copied to outlive it.
        CopyCut(lock.who, sizeof lock.who, who);
        CopyCut(lock.why, sizeof lock.why, why);
        lock.pid = pid;
        return LockQuery::Held;
    }
}

}  // namespace

LockQuery QueryLogindShutdownLock(ShutdownLock& lock) {
    BusMessage call;
    BusMessage reply;
    if (NewLogindCall(kLogindPath, kLogindManager, "ListInhibitors", call) != 0 ||
        CallLogind(call.get(), reply) != 0)
        return LockQuery::Unknown;
    return FirstShutdownBlock(reply.get(), lock);
}
