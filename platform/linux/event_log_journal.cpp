// The journal's native protocol: one datagram per entry of newline-separated fields to the
// journal's socket. A full queue is waited for (up to a time-out) rather than the line dropped:
// journald's socket queue is short (net.unix.max_dgram_qlen: 10 unless raised), and a start writes
// its dozens of lines within a millisecond.
#include "platform/linux/event_log.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>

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

// A field in the protocol's binary form (name, newline, 64-bit little-endian length, data,
// newline), so that any byte of the value is carried as it is.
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

std::string DatagramOf(const JournalLine& line) {
    std::string datagram = "PRIORITY=";
    datagram += JournalPriority(line.level);
    datagram += "\nSYSLOG_IDENTIFIER=vespera\n";
    if (line.codeFile != nullptr && line.codeFile[0] != '\0')
        AppendBinaryField(datagram, "CODE_FILE", line.codeFile);
    if (line.codeLine != 0) datagram += "CODE_LINE=" + std::to_string(line.codeLine) + "\n";
    if (line.codeFunction != nullptr && line.codeFunction[0] != '\0')
        AppendBinaryField(datagram, "CODE_FUNC", line.codeFunction);
    std::string message = line.message;
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
        message.pop_back();
    AppendBinaryField(datagram, "MESSAGE", message);
    return datagram;
}

int OpenJournalSocket() {
    const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    timeval wait{};
    wait.tv_sec = LinuxEventLog::kJournalSendTimeoutMs / 1000;
    wait.tv_usec = (LinuxEventLog::kJournalSendTimeoutMs % 1000) * 1000;
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof wait);
    return fd;
}

}  // namespace

LinuxEventLog::~LinuxEventLog() {
    if (journalSocket_ >= 0) close(journalSocket_);
}

void LinuxEventLog::WriteJournal(const JournalLine& line) {
    if (line.message == nullptr) return;
    const std::string datagram = DatagramOf(line);

    const char* path = std::getenv("VESPERA_JOURNAL_SOCKET");
    if (path == nullptr || *path == '\0') path = kJournalSocket;
    sockaddr_un address{};
    const size_t length = std::strlen(path);
    if (length >= sizeof address.sun_path) return;
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, path, length);

    std::lock_guard<std::mutex> guard(journalLock_);
    if (journalSocket_ < 0) journalSocket_ = OpenJournalSocket();
    if (journalSocket_ < 0) return;
    const int flags = MSG_NOSIGNAL | (journalStalled_ ? MSG_DONTWAIT : 0);
    ssize_t sent;
    do {
        sent = sendto(journalSocket_, datagram.data(), datagram.size(), flags,
                      reinterpret_cast<const sockaddr*>(&address),
                      static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + length + 1));
    } while (sent < 0 && errno == EINTR);
    if (sent >= 0)
        journalStalled_ = false;
    else if (errno == EAGAIN || errno == EWOULDBLOCK)
        journalStalled_ = true;  // the journal does not take lines: the next do not wait
}
