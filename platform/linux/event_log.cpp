// The event log on syslog. openlog keeps the identifier for the whole process, so each entry
// opens the log under its own source and closes it again, all under one lock.
#include "platform/linux/event_log.h"

#include <syslog.h>

#include <cstring>

namespace {

constexpr uint16_t kEventLogErrorType = 1;

}  // namespace

Handle LinuxEventLog::RegisterSource(const char* source) {
    if (source == nullptr || source[0] == '\0') return 0;
    const size_t length = std::strlen(source);
    if (length >= static_cast<size_t>(kSourceSize)) return 0;
    std::lock_guard<std::mutex> guard(lock_);
    for (int i = 0; i < kSlots; ++i) {
        if (sources_[i][0] != '\0') continue;
        std::memcpy(sources_[i], source, length + 1);
        return static_cast<Handle>(i + 1);
    }
    return 0;
}

bool LinuxEventLog::Report(Handle source, uint16_t type, const char* text) {
    if (source == 0 || source > static_cast<Handle>(kSlots) || text == nullptr) return false;
    const int priority = type == kEventLogErrorType     ? LOG_ERR
                         : type == kEventLogWarningType ? LOG_WARNING
                                                        : LOG_INFO;
    std::lock_guard<std::mutex> guard(lock_);
    const char* identifier = sources_[source - 1];
    if (identifier[0] == '\0') return false;
    openlog(identifier, LOG_PID | LOG_NDELAY, LOG_DAEMON);
    syslog(priority, "%s", text);
    closelog();
    return true;
}

void LinuxEventLog::Deregister(Handle source) {
    if (source == 0 || source > static_cast<Handle>(kSlots)) return;
    std::lock_guard<std::mutex> guard(lock_);
    sources_[source - 1][0] = '\0';
}
