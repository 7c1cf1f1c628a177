// The status datagram to the service manager, by the service's own sender (sd_notify.cpp)
// against libsystemd's sd_notify, each to a datagram socket of the benchmark's own that
// NOTIFY_SOCKET names and that drains what it is sent: whether the own sender should give way
// to the library's.
#include <benchmark/benchmark.h>

#include <sys/socket.h>
#include <sys/un.h>
#include <systemd/sd-daemon.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/sd_notify.h"

namespace {

// A bound datagram socket under /tmp, named in NOTIFY_SOCKET while it lives.
class NotifySink {
public:
    NotifySink() {
        path_ = "/tmp/vespera-notify-bench." + std::to_string(getpid());
        unlink(path_.c_str());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, path_.c_str(), path_.size() + 1);
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        bind(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
        setenv("NOTIFY_SOCKET", path_.c_str(), 1);
    }
    ~NotifySink() {
        unsetenv("NOTIFY_SOCKET");
        close(fd_);
        unlink(path_.c_str());
    }
    void Drain() {
        char buffer[512];
        while (recv(fd_, buffer, sizeof buffer, 0) > 0) {}
    }

private:
    std::string path_;
    int fd_ = -1;
};

constexpr char kStatus[] = "STATUS=待機中：2026/12/24(木) 22:00 に電源OFF";

void BM_SdNotifyOwn(benchmark::State& state) {
    NotifySink sink;
    for (auto _ : state) {
        if (!SdNotify(kStatus)) state.SkipWithError("not sent");
        sink.Drain();
    }
}

void BM_SdNotifyLibsystemd(benchmark::State& state) {
    NotifySink sink;
    for (auto _ : state) {
        if (sd_notify(0, kStatus) <= 0) state.SkipWithError("not sent");
        sink.Drain();
    }
}

}  // namespace

BENCHMARK(BM_SdNotifyOwn);
BENCHMARK(BM_SdNotifyLibsystemd);
