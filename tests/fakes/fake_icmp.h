// FakeIcmp: a scripted, recording ICMP socket on a FakeClock. Each send queues the datagrams
// scripted for it, each to arrive a number of milliseconds after that send; a receive hands up
// the next queued datagram when it arrives within the receive time-out, moving the clock to its
// arrival, and otherwise lets the whole time-out pass on the clock and fails. Datagrams left
// unread stay queued for later receives, as on a real socket.
#pragma once

#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "platform/icmp.h"
#include "tests/fakes/fake_clock.h"

class FakeIcmp : public Icmp {
public:
    explicit FakeIcmp(FakeClock& clock) : clock_(clock) {}

    struct Arrival {
        std::vector<uint8_t> bytes;
        uint64_t afterSendMs = 0;
    };
    struct Sent {
        std::vector<uint8_t> bytes;
        Ipv4Address to;
        uintptr_t socket;
        uint64_t atMs;  // the clock when it went out
    };

    int Startup(uint16_t version) override {
        startupVersions.push_back(version);
        return startupResult;
    }
    uintptr_t OpenSocket() override {
        if (failOpen) return kInvalidSocket;
        openSockets[nextSocket] = true;
        return nextSocket++;
    }
    int SetReceiveTimeout(uintptr_t socket, uint32_t milliseconds) override {
        if (failReceiveTimeout || !IsOpen(socket)) return kSocketError;
        receiveTimeouts.push_back(milliseconds);
        receiveTimeout = milliseconds;
        return 0;
    }
    int SetSendTimeout(uintptr_t socket, uint32_t milliseconds) override {
        if (failSendTimeout || !IsOpen(socket)) return kSocketError;
        sendTimeouts.push_back(milliseconds);
        return 0;
    }
    bool GetHostByName(const char* name, uint16_t& family, uint32_t& address) override {
        lookups.push_back(name);
        auto it = hosts.find(name);
        if (it == hosts.end()) return false;
        family = kAfInet;
        address = it->second;
        return true;
    }
    uint32_t InetAddr(const char* text) override {
        auto it = dotted.find(text);
        return it == dotted.end() ? kInaddrNone : it->second;
    }
    int SendTo(uintptr_t socket, const uint8_t* data, int length, const Ipv4Address& to) override {
        if (!IsOpen(socket) || failSend) return kSocketError;
        sent.push_back(Sent{std::vector<uint8_t>(data, data + length), to, socket, clock_.ms_});
        if (!answers.empty()) {
            for (const Arrival& a : answers.front())
                queue_.push_back(Queued{a.bytes, clock_.ms_ + a.afterSendMs});
            answers.pop_front();
        }
        return length;
    }
    int RecvFrom(uintptr_t socket, uint8_t* buffer, int length) override {
        ++receives;
        if (!IsOpen(socket)) return kSocketError;
        if (queue_.empty() && receiveTimeout == 0) {
            waitedWithoutEnd = true;  // a real socket would block for good
            return kSocketError;
        }
        const uint64_t deadline = clock_.ms_ + receiveTimeout;
        if (queue_.empty() || (receiveTimeout != 0 && queue_.front().at > deadline)) {
            clock_.ms_ = deadline;
            return kSocketError;
        }
        Queued next = queue_.front();
        queue_.pop_front();
        if (next.at > clock_.ms_) clock_.ms_ = next.at;
        const int count = static_cast<int>(next.bytes.size()) < length
                              ? static_cast<int>(next.bytes.size())
                              : length;
        std::memcpy(buffer, next.bytes.data(), static_cast<size_t>(count));
        return count;
    }
    int CloseSocket(uintptr_t socket) override {
        closed.push_back(socket);
        if (!IsOpen(socket)) return kSocketError;
        openSockets.erase(socket);
        return 0;
    }

    bool IsOpen(uintptr_t socket) const { return openSockets.count(socket) != 0; }
    size_t Pending() const { return queue_.size(); }

    // Script.
    int startupResult = 0;
    bool failOpen = false;
    bool failReceiveTimeout = false;
    bool failSendTimeout = false;
    bool failSend = false;
    std::map<std::string, uint32_t> hosts;   // names that resolve, address in network order
    std::map<std::string, uint32_t> dotted;  // texts that read as dotted addresses
    std::deque<std::vector<Arrival>> answers;  // per send, in the order of the sends

    // Record.
    std::vector<uint16_t> startupVersions;
    std::vector<uint32_t> receiveTimeouts;
    std::vector<uint32_t> sendTimeouts;
    std::vector<std::string> lookups;
    std::vector<Sent> sent;
    std::vector<uintptr_t> closed;
    std::map<uintptr_t, bool> openSockets;
    uint32_t receiveTimeout = 0;
    int receives = 0;
    bool waitedWithoutEnd = false;
    uintptr_t nextSocket = 3;

private:
    struct Queued {
        std::vector<uint8_t> bytes;
        uint64_t at;
    };
    FakeClock& clock_;
    std::deque<Queued> queue_;
};
