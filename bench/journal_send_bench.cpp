// The journal's send: one line of the native protocol to a datagram socket of the benchmark's
// own that a second thread reads as fast as it can, as journald does. The first measures the
// service's send (it waits while the queue is full); the second a burst of a start's size sent
// without waiting, as the service did before, counting the lines the queue could not take.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include "platform/linux/event_log.h"

namespace {

// A journal of the benchmark's own: a bound socket drained by a thread until it is destroyed.
class DrainedSocket {
public:
    DrainedSocket() : path_("/tmp/vespera-bench-journal-" + std::to_string(getpid())) {
        unlink(path_.c_str());
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path_.data(), path_.size());
        bind(fd_, reinterpret_cast<const sockaddr*>(&address),
             static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + path_.size() + 1));
        timeval wait{0, 100000};
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        reader_ = std::thread([this] {
            char buffer[2048];
            while (!end_) {
                if (recv(fd_, buffer, sizeof buffer, 0) > 0) ++received;
            }
        });
        setenv("VESPERA_JOURNAL_SOCKET", path_.c_str(), 1);
    }
    ~DrainedSocket() {
        end_ = true;
        reader_.join();
        close(fd_);
        unlink(path_.c_str());
        unsetenv("VESPERA_JOURNAL_SOCKET");
    }
    const std::string& path() const { return path_; }
    std::atomic<long> received{0};

private:
    std::string path_;
    int fd_ = -1;
    std::atomic<bool> end_{false};
    std::thread reader_;
};

const char kLine[] = "LapTime=[ 12,  0, 0] --- Mode=[1]";

void BM_JournalLineWaitingSend(benchmark::State& state) {
    DrainedSocket journal;
    LinuxEventLog log;
    JournalLine line;
    line.level = 1;
    line.message = kLine;
    line.codeFile = "tick.cpp";
    line.codeLine = 120;
    line.codeFunction = "SchedulerTick";
    for (auto _ : state) log.WriteJournal(line);
    state.SetItemsProcessed(state.iterations());
}

// A start's worth of lines (60) at once, each on its own socket without waiting: the lost ones
// are counted as the counter "lost" (per burst).
void BM_JournalBurstWithoutWaiting(benchmark::State& state) {
    DrainedSocket journal;
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::memcpy(address.sun_path, journal.path().data(), journal.path().size());
    const socklen_t length =
        static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + journal.path().size() + 1);
    const std::string datagram =
        std::string("PRIORITY=7\nSYSLOG_IDENTIFIER=vespera\nMESSAGE=") + kLine + "\n";
    long lost = 0;
    for (auto _ : state) {
        for (int i = 0; i < 60; ++i) {
            const int fd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
            if (sendto(fd, datagram.data(), datagram.size(), MSG_NOSIGNAL | MSG_DONTWAIT,
                       reinterpret_cast<const sockaddr*>(&address), length) < 0)
                ++lost;
            close(fd);
        }
    }
    state.counters["lost"] =
        benchmark::Counter(static_cast<double>(lost) / static_cast<double>(state.iterations()));
}

}  // namespace

BENCHMARK(BM_JournalLineWaitingSend);
BENCHMARK(BM_JournalBurstWithoutWaiting);
