// LinuxLoadCounters: rtnetlink's link dump for the interfaces, /proc/stat for the processors.
#include "platform/linux/load_counters.h"

#include <fcntl.h>
#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int kReplyTimeoutMs = 1000;  // the kernel answers at once; a bound all the same

// The request for every link's 64-bit statistics, and nothing else of the links.
struct StatsRequest {
    nlmsghdr header;
    if_stats_msg stats;
};

// Loopback is interface 1 in every network namespace: the kernel gives it that index.
constexpr int kLoopbackIndex = 1;

// The byte totals of one statistics message; false for loopback and for a link without them.
bool LinkBytes(const nlmsghdr* message, InterfaceBytes& bytes) {
    const auto* stats = static_cast<const if_stats_msg*>(NLMSG_DATA(message));
    if (stats->ifindex == kLoopbackIndex) return false;
    int length =
        static_cast<int>(message->nlmsg_len) - static_cast<int>(NLMSG_LENGTH(sizeof *stats));
    const auto* attribute = reinterpret_cast<const rtattr*>(
        reinterpret_cast<const char*>(stats) + NLMSG_ALIGN(sizeof *stats));
    for (; RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
        if (attribute->rta_type != IFLA_STATS_LINK_64 ||
            RTA_PAYLOAD(attribute) < sizeof(rtnl_link_stats64))
            continue;
        rtnl_link_stats64 link;
        std::memcpy(&link, RTA_DATA(attribute), sizeof link);
        bytes.index = stats->ifindex;
        bytes.bytes = link.rx_bytes + link.tx_bytes;
        return true;
    }
    return false;
}

}  // namespace

LinuxLoadCounters::~LinuxLoadCounters() {
    if (route_ >= 0) ::close(route_);
    if (stat_ >= 0) ::close(stat_);
}

bool LinuxLoadCounters::OpenRoute() {
    if (route_ >= 0) return true;
    route_ = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (route_ < 0) {
        lastError_ = static_cast<uint32_t>(errno);
        return false;
    }
    timeval timeout{kReplyTimeoutMs / 1000, (kReplyTimeoutMs % 1000) * 1000};
    ::setsockopt(route_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    return true;
}

void LinuxLoadCounters::Fail(uint32_t error) {
    lastError_ = error;
    // What is left of a dump that failed half-way must not be taken for the next one's answer.
    ::close(route_);
    route_ = -1;
}

bool LinuxLoadCounters::ReadInterfaces(InterfaceBytes* out, uint32_t capacity, uint32_t& count) {
    count = 0;
    if (!OpenRoute()) return false;
    StatsRequest request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETSTATS;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = ++sequence_;
    request.stats.filter_mask = IFLA_STATS_FILTER_BIT(IFLA_STATS_LINK_64);
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(route_, &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) < 0) {
        Fail(static_cast<uint32_t>(errno));
        return false;
    }
    for (;;) {
        const ssize_t received = ::recv(route_, buffer_, sizeof buffer_, 0);
        if (received < 0 && errno == EINTR) continue;
        if (received <= 0) {
            Fail(received < 0 ? static_cast<uint32_t>(errno) : EIO);
            return false;
        }
        // The messages walked by their lengths (the C macros compare signed with unsigned).
        const size_t size = static_cast<size_t>(received);
        for (size_t at = 0; at + sizeof(nlmsghdr) <= size;) {
            const auto* message = reinterpret_cast<const nlmsghdr*>(buffer_ + at);
            if (message->nlmsg_len < sizeof(nlmsghdr) || message->nlmsg_len > size - at) break;
            at += NLMSG_ALIGN(message->nlmsg_len);
            if (message->nlmsg_seq != sequence_) continue;  // not this dump's
            if (message->nlmsg_type == NLMSG_DONE) return true;
            if (message->nlmsg_type == NLMSG_ERROR) {
                const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(message));
                Fail(static_cast<uint32_t>(error->error < 0 ? -error->error : EIO));
                return false;
            }
            if (message->nlmsg_type != RTM_NEWSTATS) continue;
            InterfaceBytes bytes;
            if (LinkBytes(message, bytes) && count < capacity) out[count++] = bytes;
        }
    }
}

bool ParseProcStatCpu(const char* text, ProcessorTimes& times) {
    if (std::strncmp(text, "cpu ", 4) != 0) return false;
    const char* p = text + 4;
    uint64_t fields[10] = {};
    int read = 0;
    for (; read < 10; ++read) {
        while (*p == ' ') ++p;
        if (*p < '0' || *p > '9') break;
        char* end = nullptr;
        fields[read] = std::strtoull(p, &end, 10);
        p = end;
    }
    if (read < 4) return false;  // user nice system idle at the least
    // guest and guest_nice (fields 9 and 10) are counted in user and nice already.
    uint64_t total = 0;
    for (int i = 0; i < read && i < 8; ++i) total += fields[i];
    // Idle, waiting for I/O, and time that a hypervisor gave to others: none is this machine's
    // own work.
    const uint64_t idle = fields[3] + (read > 4 ? fields[4] : 0) + (read > 7 ? fields[7] : 0);
    times.total = total;
    times.busy = total - idle;
    return true;
}

bool LinuxLoadCounters::ReadProcessorTimes(ProcessorTimes& times) {
    if (stat_ < 0) stat_ = ::open("/proc/stat", O_RDONLY | O_CLOEXEC);
    if (stat_ < 0) {
        lastError_ = static_cast<uint32_t>(errno);
        return false;
    }
    // Each read from the start makes the kernel write the text afresh.
    char text[512];
    const ssize_t got = ::pread(stat_, text, sizeof text - 1, 0);
    if (got <= 0) {
        lastError_ = got < 0 ? static_cast<uint32_t>(errno) : EIO;
        ::close(stat_);
        stat_ = -1;
        return false;
    }
    text[got] = '\0';
    if (!ParseProcStatCpu(text, times)) {
        lastError_ = EPROTO;
        return false;
    }
    return true;
}

uint64_t LinuxLoadCounters::RealMs() {
    timespec now{};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}
