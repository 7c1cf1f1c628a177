// A flood of echo replies to 127.0.0.1 from raw sockets of its own, as fast as `threads` threads
// can send them, for tests and benchmarks that run it inside a network namespace they made. The
// replies carry the identifier given, or else one that changes with every reply, and sequences
// no pass of the probe has asked for yet. It stops when told, when destroyed, or by itself after
// `longestMs`, so that a probe that never ends its pass cannot keep it running.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>
#include <vector>

#include "service/service_module.h"

class EchoFlood {
public:
    static constexpr int kAnyIdentifier = -1;

    EchoFlood(int threads, int identifier, uint32_t longestMs)
        : identifier_(identifier), longestMs_(longestMs) {
        for (int i = 0; i < threads; ++i) workers_.emplace_back([this, i] { Send(i); });
        while (started_.load() < threads) std::this_thread::yield();
    }
    ~EchoFlood() { Stop(); }
    EchoFlood(const EchoFlood&) = delete;
    EchoFlood& operator=(const EchoFlood&) = delete;

    void Stop() {
        stop_ = true;
        for (std::thread& worker : workers_) {
            if (worker.joinable()) worker.join();
        }
    }
    // Whether the flood still ran when asked: false once it stopped by itself.
    bool Running() const { return !ranOut_.load(); }
    uint64_t Sent() const { return sent_.load(); }
    bool SocketsOpened() const { return failed_.load() == 0; }

private:
    void Send(int index) {
        const int fd = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        if (fd < 0) ++failed_;
        ++started_;
        if (fd < 0) return;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        uint8_t reply[44] = {};
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(longestMs_);
        uint64_t count = 0;
        for (uint32_t n = static_cast<uint32_t>(index) << 24; !stop_.load(); ++n) {
            if ((n & 0x3FF) == 0 && std::chrono::steady_clock::now() >= end) {
                ranOut_ = true;
                break;
            }
            const uint16_t id = identifier_ == kAnyIdentifier ? static_cast<uint16_t>(n)
                                                              : static_cast<uint16_t>(identifier_);
            const uint16_t sequence = static_cast<uint16_t>(0x8000 | (n >> 8));
            reply[2] = reply[3] = 0;
            reply[4] = static_cast<uint8_t>(id & 0xFF);
            reply[5] = static_cast<uint8_t>(id >> 8);
            reply[6] = static_cast<uint8_t>(sequence & 0xFF);
            reply[7] = static_cast<uint8_t>(sequence >> 8);
            const uint32_t sum = IcmpChecksum(reply, sizeof reply);
            reply[2] = static_cast<uint8_t>(sum & 0xFF);
            reply[3] = static_cast<uint8_t>(sum >> 8);
            if (sendto(fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&to), sizeof to) > 0)
                ++count;
        }
        sent_ += count;
        close(fd);
    }

    const int identifier_;
    const uint32_t longestMs_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ranOut_{false};
    std::atomic<int> started_{0};
    std::atomic<int> failed_{0};
    std::atomic<uint64_t> sent_{0};
    std::vector<std::thread> workers_;
};
