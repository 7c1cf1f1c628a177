// The event log on syslog. openlog keeps the identifier for the whole process, so each entry
// opens the log under its own source and closes it again, all under one lock.
#include "platform/linux/event_log.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <syslog.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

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

namespace {

constexpr char kJournalSocket[] = "/run/systemd/journal/socket";

const char* JournalPriority(int32_t level) {
    switch (level) {
    case 4: return "3";   // err
    case 3: return "4";   // warning
    case 2: return "6";   // info
    default: return "7";  // debug
    }
}

// MESSAGE in the protocol's binary form (name, newline, 64-bit little-endian length, data,
// newline), so that any byte of the line is carried as it is.
void AppendBinaryField(std::string& datagram, const char* name, const std::string& value) {
    datagram += name;
    datagram += '\n';
    uint64_t length = value.size();
    for (int i = 0; i < 8; ++i) {
        datagram += static_cast<char>(length & 0xFF);
        length >>= 8;
    }
    datagram += value;
    datagram += '\n';
}

}  // namespace

void LinuxEventLog::WriteJournal(int32_t level, const char* line) {
    if (line == nullptr) return;
    std::string message = line;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    std::string datagram = "PRIORITY=";
    datagram += JournalPriority(level);
    datagram += "\nSYSLOG_IDENTIFIER=Vespera\n";
    AppendBinaryField(datagram, "MESSAGE", message);

    const char* path = std::getenv("VESPERA_JOURNAL_SOCKET");
    if (path == nullptr || *path == '\0') path = kJournalSocket;
    sockaddr_un address{};
    const size_t length = std::strlen(path);
    if (length >= sizeof address.sun_path) return;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path, length);
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    // A journal that cannot take the line at once loses it rather than holding up the loop.
    sendto(fd, datagram.data(), datagram.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
           reinterpret_cast<const sockaddr*>(&address),
           static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length + 1));
    close(fd);
}
