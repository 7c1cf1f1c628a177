// FakeIcmp: scripted, recording ICMP sockets on a FakeClock. Each send queues, on the socket it
// went out on, the datagrams scripted for it, each to arrive a number of milliseconds after that
// send and from the address sent to unless the script names another sender. A wait moves the
// clock to the first arrival on the sockets waited on, or lets its whole time pass; a receive
// hands up a datagram that has arrived, and may be scripted to take time. Datagrams left unread
// stay queued, as on a real socket. Names resolve from the maps, all at once: the clock moves by
// the slowest scripted delay.
#pragma once

#include <algorithm>
#include <array>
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
        IpAddress from = {};  // family 0: the address the request went to
    };
    struct Sent {
        std::vector<uint8_t> bytes;
        IpAddress to;
        uintptr_t socket;
        uint64_t atMs;              // the clock when it went out
        uint32_t Address() const {  // an IPv4 destination as a number in network order
            uint32_t a = 0;
            std::memcpy(&a, to.bytes, 4);
            return a;
        }
    };

    static IpAddress V4(uint32_t networkOrder) {
        IpAddress a;
        a.family = kAfInet;
        std::memcpy(a.bytes, &networkOrder, 4);
        return a;
    }
    static IpAddress V6(uint8_t last) {  // fd00::last
        IpAddress a;
        a.family = kAfInet6;
        a.bytes[0] = 0xfd;
        a.bytes[15] = last;
        return a;
    }

    int Startup(uint16_t version) override {
        startupVersions.push_back(version);
        return startupResult;
    }
    uintptr_t OpenSocket() override { return Open(failOpen, false); }
    uintptr_t OpenSocket6() override { return Open(failOpen6, true); }
    int SetReceiveTimeout(uintptr_t socket, uint32_t milliseconds) override {
        if (failReceiveTimeout || !IsOpen(socket)) return kSocketError;
        receiveTimeouts.push_back(milliseconds);
        return 0;
    }
    int SetSendTimeout(uintptr_t socket, uint32_t milliseconds) override {
        if (failSendTimeout || !IsOpen(socket)) return kSocketError;
        sendTimeouts.push_back(milliseconds);
        return 0;
    }
    bool ResolveHosts(const char* const* names, int count, HostAddresses* results) override {
        ++resolveCalls;
        uint64_t slowest = 0;
        for (int i = 0; i < count; ++i) {
            const std::string name = names[i];
            lookups.push_back(name);
            results[i] = HostAddresses{};
            if (hosts.count(name) != 0) results[i].v4 = V4(hosts[name]);
            if (dotted.count(name) != 0) results[i].v4 = V4(dotted[name]);
            if (hosts6.count(name) != 0) results[i].v6 = hosts6[name];
            if (resolveDelayMs.count(name) != 0) slowest = std::max(slowest, resolveDelayMs[name]);
        }
        if (interrupted || (interruptAtMs != 0 && clock_.ms_ + slowest >= interruptAtMs)) {
            clock_.ms_ = std::max(clock_.ms_, interruptAtMs);
            interrupted = true;
            return false;
        }
        clock_.ms_ += slowest;
        return true;
    }
    int SendTo(uintptr_t socket, const uint8_t* data, int length, const IpAddress& to) override {
        if (!IsOpen(socket) || failSend ||
            to.family != (sockets6_.count(socket) ? kAfInet6 : kAfInet))
            return kSocketError;
        sent.push_back(Sent{std::vector<uint8_t>(data, data + length), to, socket, clock_.ms_});
        if (!answers.empty()) {
            for (const Arrival& a : answers.front()) {
                const IpAddress from = a.from.family == 0 ? to : a.from;
                queues_[socket].push_back(Queued{a.bytes, clock_.ms_ + a.afterSendMs, from});
            }
            answers.pop_front();
        }
        return length;
    }
    int WaitReadable(const uintptr_t* sockets, int count, uint32_t milliseconds) override {
        ++waits;
        if (interrupted) return kWaitInterrupted;
        uint64_t first = ~0ull;
        int which = kWaitTimedOut;
        for (int i = 0; i < count; ++i) {
            auto it = queues_.find(sockets[i]);
            if (it == queues_.end() || it->second.empty()) continue;
            if (it->second.front().at < first) {
                first = it->second.front().at;
                which = i;
            }
        }
        const uint64_t deadline = milliseconds == kWaitForever ? ~0ull : clock_.ms_ + milliseconds;
        const uint64_t until = std::min(first, deadline);
        if (interruptAtMs != 0 && interruptAtMs <= until) {
            clock_.ms_ = std::max(clock_.ms_, interruptAtMs);
            interrupted = true;
            return kWaitInterrupted;
        }
        if (until == ~0ull) {
            waitedWithoutEnd = true;  // a real socket would wait for good: the test ends it
            interrupted = true;
            return kWaitInterrupted;
        }
        clock_.ms_ = std::max(clock_.ms_, until);
        return first <= deadline ? which : kWaitTimedOut;
    }
    int ReceiveQueued(uintptr_t socket, uint8_t* buffer, int length, IpAddress& from) override {
        ++receives;
        clock_.ms_ += msPerReceive;
        auto it = queues_.find(socket);
        if (!IsOpen(socket) || it == queues_.end() || it->second.empty() ||
            it->second.front().at > clock_.ms_)
            return kSocketError;
        Queued next = it->second.front();
        it->second.pop_front();
        from = next.from;
        const int count = std::min(static_cast<int>(next.bytes.size()), length);
        std::memcpy(buffer, next.bytes.data(), static_cast<size_t>(count));
        return count;
    }
    // Every scripted datagram stays queued until it is read: none is dropped.
    uint32_t DroppedDatagrams(uintptr_t) override { return 0; }
    void Interrupt() override { interrupted = true; }
    int CloseSocket(uintptr_t socket) override {
        closed.push_back(socket);
        if (!IsOpen(socket)) return kSocketError;
        openSockets.erase(socket);
        return 0;
    }

    // A datagram already queued on `socket` when the next wait or receive comes.
    void QueueNow(uintptr_t socket, const std::vector<uint8_t>& bytes, const IpAddress& from) {
        queues_[socket].push_back(Queued{bytes, clock_.ms_, from});
    }
    bool IsOpen(uintptr_t socket) const { return openSockets.count(socket) != 0; }
    size_t Pending() const {
        size_t n = 0;
        for (const auto& q : queues_) n += q.second.size();
        return n;
    }

    // Script.
    int startupResult = 0;
    bool failOpen = false;
    bool failOpen6 = false;
    bool failReceiveTimeout = false;
    bool failSendTimeout = false;
    bool failSend = false;
    std::map<std::string, uint32_t> hosts;    // names with an IPv4 address, in network order
    std::map<std::string, uint32_t> dotted;   // dotted texts and their addresses
    std::map<std::string, IpAddress> hosts6;  // names with an IPv6 address
    std::map<std::string, uint64_t> resolveDelayMs;
    std::deque<std::vector<Arrival>> answers;  // per send, in the order of the sends
    uint64_t interruptAtMs = 0;                // a stop at this point of the clock (0: none)
    uint64_t msPerReceive = 0;                 // what each receive costs (a slow reader)

    // Record.
    std::vector<uint16_t> startupVersions;
    std::vector<uint32_t> receiveTimeouts;
    std::vector<uint32_t> sendTimeouts;
    std::vector<std::string> lookups;
    std::vector<Sent> sent;
    std::vector<uintptr_t> closed;
    std::map<uintptr_t, bool> openSockets;
    int resolveCalls = 0;
    int receives = 0;
    int waits = 0;
    bool interrupted = false;
    bool waitedWithoutEnd = false;
    uintptr_t nextSocket = 3;

private:
    struct Queued {
        std::vector<uint8_t> bytes;
        uint64_t at;
        IpAddress from;
    };
    uintptr_t Open(bool fail, bool v6) {
        if (fail) return kInvalidSocket;
        openSockets[nextSocket] = true;
        if (v6) sockets6_[nextSocket] = true;
        return nextSocket++;
    }
    FakeClock& clock_;
    std::map<uintptr_t, std::deque<Queued>> queues_;
    std::map<uintptr_t, bool> sockets6_;
};
