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

// Echo replies of 44 bytes as the probe's requests have them, with the sequence and identifier
// given (least significant byte first), checksummed.
inline void MakeEchoReply(uint8_t* reply, uint16_t identifier, uint16_t sequence) {
    for (int i = 0; i < 44; ++i) reply[i] = i >= 12 ? 0x45 : 0;
    reply[4] = static_cast<uint8_t>(identifier & 0xFF);
    reply[5] = static_cast<uint8_t>(identifier >> 8);
    reply[6] = static_cast<uint8_t>(sequence & 0xFF);
    reply[7] = static_cast<uint8_t>(sequence >> 8);
    const uint32_t sum = IcmpChecksum(reply, 44);
    reply[2] = static_cast<uint8_t>(sum & 0xFF);
    reply[3] = static_cast<uint8_t>(sum >> 8);
}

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
        // The flood's own sockets queue nothing: every ICMP type is filtered away.
        const uint32_t none = ~0u;
        if (fd < 0 || setsockopt(fd, SOL_RAW, kIcmpFilter, &none, sizeof none) != 0) ++failed_;
        ++started_;
        if (fd < 0) return;
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Sent in batches, each reply of a batch with an identifier (or sequence) of its own.
        uint8_t replies[kBatch][44];
        iovec parts[kBatch];
        mmsghdr messages[kBatch] = {};
        for (int i = 0; i < kBatch; ++i) {
            parts[i] = {replies[i], sizeof replies[i]};
            messages[i].msg_hdr.msg_name = &to;
            messages[i].msg_hdr.msg_namelen = sizeof to;
            messages[i].msg_hdr.msg_iov = &parts[i];
            messages[i].msg_hdr.msg_iovlen = 1;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(longestMs_);
        uint64_t count = 0;
        for (uint32_t n = static_cast<uint32_t>(index) << 24; !stop_.load(); n += kBatch) {
            if (std::chrono::steady_clock::now() >= end) {
                ranOut_ = true;
                break;
            }
            for (int i = 0; i < kBatch; ++i) {
                const uint32_t k = n + static_cast<uint32_t>(i);
                const uint16_t id = identifier_ == kAnyIdentifier
                                        ? static_cast<uint16_t>(k)
                                        : static_cast<uint16_t>(identifier_);
                MakeEchoReply(replies[i], id, static_cast<uint16_t>(0x8000 | (k >> 8)));
            }
            const int sent = sendmmsg(fd, messages, kBatch, 0);
            if (sent > 0) count += static_cast<uint64_t>(sent);
        }
        sent_ += count;
        close(fd);
    }

    static constexpr int kIcmpFilter = 1;  // ICMP_FILTER of SOL_RAW
    static constexpr int kBatch = 32;
    const int identifier_;
    const uint32_t longestMs_;
    std::atomic<bool> stop_{false};
    std::atomic<bool> ranOut_{false};
    std::atomic<int> started_{0};
    std::atomic<int> failed_{0};
    std::atomic<uint64_t> sent_{0};
    std::vector<std::thread> workers_;
};

// A client on 127.0.0.1 that answers the probe's echo requests itself, `delayMs` after each (the
// time a reply takes over a real network), while the namespace's kernel answers none: a raw
// socket that queues echo requests only, and a reply from 127.0.0.1 with the request's identifier
// and sequence. Until it is silenced.
class SlowClient {
public:
    explicit SlowClient(uint32_t delayMs) : delayMs_(delayMs) {
        fd_ = socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
        const uint32_t onlyRequests = ~(1u << 8);
        ok_ = fd_ >= 0 && setsockopt(fd_, SOL_RAW, 1, &onlyRequests, sizeof onlyRequests) == 0;
        if (ok_) worker_ = std::thread([this] { Answer(); });
    }
    ~SlowClient() {
        stop_ = true;
        if (worker_.joinable()) worker_.join();
        if (fd_ >= 0) close(fd_);
    }
    SlowClient(const SlowClient&) = delete;
    SlowClient& operator=(const SlowClient&) = delete;
    bool Ok() const { return ok_; }
    void Silence() { silent_ = true; }

private:
    void Answer() {
        uint8_t datagram[1024];
        while (!stop_.load()) {
            timeval tv{0, 20000};
            setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
            const ssize_t n = recv(fd_, datagram, sizeof datagram, 0);
            if (n < 20 + 8 || silent_.load()) continue;
            const int header = (datagram[0] & 0x0F) * 4;
            if (n < header + 8 || datagram[header] != 8) continue;
            const uint16_t id =
                static_cast<uint16_t>(datagram[header + 4] | (datagram[header + 5] << 8));
            const uint16_t sequence =
                static_cast<uint16_t>(datagram[header + 6] | (datagram[header + 7] << 8));
            std::this_thread::sleep_for(std::chrono::milliseconds(delayMs_));
            uint8_t reply[44];
            MakeEchoReply(reply, id, sequence);
            sockaddr_in to{};
            to.sin_family = AF_INET;
            to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            sendto(fd_, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
        }
    }

    const uint32_t delayMs_;
    int fd_ = -1;
    bool ok_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<bool> silent_{false};
    std::thread worker_;
};
