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

constexpr size_t kReceiveSize = 32 * 1024;
constexpr int kReplyTimeoutMs = 1000;  // the kernel answers at once; a bound all the same

struct LinkRequest {
    nlmsghdr header;
    ifinfomsg link;
};

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    int get() const { return fd_; }

private:
    int fd_;
};

// The byte totals of one link message; false for loopback and for a link without statistics.
bool LinkBytes(const nlmsghdr* message, InterfaceBytes& bytes) {
    const auto* link = static_cast<const ifinfomsg*>(NLMSG_DATA(message));
    if ((link->ifi_flags & IFF_LOOPBACK) != 0) return false;
    int length = static_cast<int>(message->nlmsg_len) - static_cast<int>(NLMSG_LENGTH(sizeof *link));
    bool found = false;
    for (const rtattr* attribute = IFLA_RTA(link); RTA_OK(attribute, length);
         attribute = RTA_NEXT(attribute, length)) {
        if (attribute->rta_type == IFLA_STATS64 &&
            RTA_PAYLOAD(attribute) >= sizeof(rtnl_link_stats64)) {
            rtnl_link_stats64 stats;
            std::memcpy(&stats, RTA_DATA(attribute), sizeof stats);
            bytes.bytes = stats.rx_bytes + stats.tx_bytes;
            found = true;
            break;  // the 64-bit totals win over the 32-bit ones
        }
        if (attribute->rta_type == IFLA_STATS && RTA_PAYLOAD(attribute) >= sizeof(rtnl_link_stats)) {
            rtnl_link_stats stats;
            std::memcpy(&stats, RTA_DATA(attribute), sizeof stats);
            bytes.bytes = uint64_t{stats.rx_bytes} + stats.tx_bytes;
            found = true;
        }
    }
    bytes.index = static_cast<uint32_t>(link->ifi_index);
    return found;
}

}  // namespace

bool LinuxLoadCounters::ReadInterfaces(InterfaceBytes* out, uint32_t capacity, uint32_t& count) {
    count = 0;
    Descriptor route(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (route.get() < 0) {
        lastError_ = static_cast<uint32_t>(errno);
        return false;
    }
    timeval timeout{kReplyTimeoutMs / 1000, (kReplyTimeoutMs % 1000) * 1000};
    ::setsockopt(route.get(), SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    LinkRequest request{};
    request.header.nlmsg_len = sizeof request;
    request.header.nlmsg_type = RTM_GETLINK;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.link.ifi_family = AF_UNSPEC;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(route.get(), &request, sizeof request, 0, reinterpret_cast<sockaddr*>(&kernel),
                 sizeof kernel) < 0) {
        lastError_ = static_cast<uint32_t>(errno);
        return false;
    }
    alignas(nlmsghdr) static thread_local char buffer[kReceiveSize];
    for (;;) {
        const ssize_t received = ::recv(route.get(), buffer, sizeof buffer, 0);
        if (received < 0) {
            if (errno == EINTR) continue;
            lastError_ = static_cast<uint32_t>(errno);
            return false;
        }
        int length = static_cast<int>(received);
        for (const auto* message = reinterpret_cast<const nlmsghdr*>(buffer);
             NLMSG_OK(message, length); message = NLMSG_NEXT(message, length)) {
            if (message->nlmsg_type == NLMSG_DONE) return true;
            if (message->nlmsg_type == NLMSG_ERROR) {
                const auto* error = static_cast<const nlmsgerr*>(NLMSG_DATA(message));
                lastError_ = static_cast<uint32_t>(error->error < 0 ? -error->error : EIO);
                return false;
            }
            if (message->nlmsg_type != RTM_NEWLINK) continue;
            InterfaceBytes bytes;
            if (LinkBytes(message, bytes) && count < capacity) out[count++] = bytes;
        }
        if (received == 0) {
            lastError_ = EIO;  // the dump ended without its end
            return false;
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
    Descriptor stat(::open("/proc/stat", O_RDONLY | O_CLOEXEC));
    if (stat.get() < 0) {
        lastError_ = static_cast<uint32_t>(errno);
        return false;
    }
    char text[512];
    const ssize_t got = ::read(stat.get(), text, sizeof text - 1);
    if (got <= 0) {
        lastError_ = got < 0 ? static_cast<uint32_t>(errno) : EIO;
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
