// The run's connection to logind: opened lazily, reopened when the bus dropped it, every call
// sent asynchronously and waited for with poll(), beside an eventfd that a stop writes.
#include "platform/linux/logind_bus.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

#include "platform/linux/run_program.h"
#include "platform/power.h"

namespace {

std::atomic<bool> interrupted{false};
std::atomic<int> wakeFd{-1};

sd_bus* connection = nullptr;

// The eventfd that a stop writes, made once.
int WakeFd() {
    int fd = wakeFd.load();
    if (fd >= 0) return fd;
    const int made = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (made < 0) return -1;
    if (!wakeFd.compare_exchange_strong(fd, made)) {
        close(made);
        return fd;
    }
    return made;
}

// The open connection; nullptr with `error` set when the system bus cannot be reached.
sd_bus* Connection(uint32_t& error) {
    if (connection != nullptr && sd_bus_is_open(connection) > 0) return connection;
    connection = sd_bus_flush_close_unref(connection);
    sd_bus* bus = nullptr;
    const int r = sd_bus_open_system(&bus);
    if (r < 0) {
        error = static_cast<uint32_t>(-r);
        return nullptr;
    }
    sd_bus_set_method_call_timeout(bus, uint64_t{kQueryLimitMs} * 1000u);
    connection = bus;
    return connection;
}

uint64_t MonotonicUsec() {
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

// The poll() time-out until sd-bus's next deadline or the call's own, whichever comes first,
// in milliseconds.
int PollTimeout(sd_bus* bus, uint64_t deadline) {
    uint64_t until = deadline;
    uint64_t busUntil = 0;
    if (sd_bus_get_timeout(bus, &busUntil) >= 0 && busUntil < until) until = busUntil;
    const uint64_t now = MonotonicUsec();
    return until <= now ? 0 : static_cast<int>((until - now + 999) / 1000);
}

struct Pending {
    sd_bus_message* reply = nullptr;
};

int TakeReply(sd_bus_message* message, void* userdata, sd_bus_error*) {
    static_cast<Pending*>(userdata)->reply = sd_bus_message_ref(message);
    return 0;
}

// The error code of an error reply: a time-out sd-bus made itself, or the reply's errno.
uint32_t ErrorOf(sd_bus_message* reply) {
    const sd_bus_error* error = sd_bus_message_get_error(reply);
    if (sd_bus_error_has_name(error, SD_BUS_ERROR_TIMEOUT) ||
        sd_bus_error_has_name(error, SD_BUS_ERROR_NO_REPLY))
        return kErrorRequestTimedOut;
    const int errnoValue = sd_bus_message_get_errno(reply);
    return errnoValue > 0 ? static_cast<uint32_t>(errnoValue) : EIO;
}

// Runs the connection until every one of the `count` calls has its reply (sd-bus delivers a
// time-out as one), at most until the calls' own limit: the connection's set-up counts within
// it.
uint32_t WaitFor(sd_bus* bus, const Pending* pending, size_t count) {
    const int wake = WakeFd();
    const uint64_t deadline = MonotonicUsec() + uint64_t{kQueryLimitMs} * 1000u;
    size_t answered = 0;
    while (answered < count) {
        if (pending[answered].reply != nullptr) {
            ++answered;
            continue;
        }
        if (interrupted.load()) return kErrorRequestCancelled;
        if (MonotonicUsec() >= deadline) return kErrorRequestTimedOut;
        const int processed = sd_bus_process(bus, nullptr);
        if (processed < 0) return static_cast<uint32_t>(-processed);
        if (processed > 0) continue;
        struct pollfd fds[2] = {{sd_bus_get_fd(bus), static_cast<short>(sd_bus_get_events(bus)), 0},
                                {wake, POLLIN, 0}};
        if (poll(fds, wake >= 0 ? 2 : 1, PollTimeout(bus, deadline)) < 0 && errno != EINTR)
            return static_cast<uint32_t>(errno);
    }
    return 0;
}

}  // namespace

uint32_t NewLogindCall(const char* path, const char* interface, const char* member,
                       BusMessage& call) {
    uint32_t error = 0;
    sd_bus* bus = Connection(error);
    if (bus == nullptr) return error;
    const int r =
        sd_bus_message_new_method_call(bus, call.out(), kLogindService, path, interface, member);
    return r < 0 ? static_cast<uint32_t>(-r) : 0;
}

uint32_t CallLogind(sd_bus_message* call, BusMessage& reply) {
    uint32_t error = 0;
    const uint32_t failed = CallLogindAll(&call, &reply, &error, 1);
    return failed != 0 ? failed : error;
}

uint32_t CallLogindAll(sd_bus_message* const* calls, BusMessage* replies, uint32_t* errors,
                       size_t count) {
    if (interrupted.load()) return kErrorRequestCancelled;
    uint32_t error = 0;
    sd_bus* bus = Connection(error);
    if (bus == nullptr) return error;
    std::vector<Pending> pending(count);
    std::vector<sd_bus_slot*> slots(count, nullptr);
    uint32_t failed = 0;
    for (size_t i = 0; i < count && failed == 0; ++i) {
        const int sent = sd_bus_call_async(bus, &slots[i], calls[i], TakeReply, &pending[i],
                                           uint64_t{kQueryLimitMs} * 1000u);
        if (sent < 0) failed = static_cast<uint32_t>(-sent);
    }
    if (failed == 0) failed = WaitFor(bus, pending.data(), count);
    for (size_t i = 0; i < count; ++i) {
        sd_bus_slot_unref(slots[i]);
        if (failed != 0) {
            sd_bus_message_unref(pending[i].reply);
            continue;
        }
        *replies[i].out() = pending[i].reply;
        errors[i] = sd_bus_message_is_method_error(pending[i].reply, nullptr)
                        ? ErrorOf(pending[i].reply)
                        : 0;
    }
    return failed;
}

void CloseLogindBus() { connection = sd_bus_flush_close_unref(connection); }

void InterruptLogind() {
    interrupted.store(true);
    const int fd = WakeFd();
    const uint64_t one = 1;
    if (fd >= 0 && write(fd, &one, sizeof one) < 0) {}  // a full counter wakes the poll as well
}
