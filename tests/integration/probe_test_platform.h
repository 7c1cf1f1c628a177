// The platform the host probe's integration tests and benchmarks run on: the real ICMP socket
// (wrapped to record what passes through it) and the real steady clock, with the log kept in
// memory and every other facility a fake.
#pragma once

#include <unistd.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/icmp.h"
#include "platform/linux/tcp_sessions.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/zoneless_clock.h"

// Real time: milliseconds of the steady clock; pauses really sleep and are recorded. The local
// time stands still, and the calendar counts it as UTC.
class SteadyTestClock : public ZonelessClock {
public:
    void GetLocalTime(LocalTime& now) override { now = kLocalTime; }
    uint32_t GetTickCount() override { return static_cast<uint32_t>(MonotonicMs()); }
    uint64_t MonotonicMs() override {
        using namespace std::chrono;
        return static_cast<uint64_t>(
            duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
    }
    std::chrono::steady_clock::time_point RealInstant(uint64_t monotonicMs) override {
        return std::chrono::steady_clock::time_point(std::chrono::milliseconds(monotonicMs));
    }
    void Sleep(uint32_t ms) override {
        sleeps.push_back(ms);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
    std::vector<uint32_t> sleeps;

private:
    static constexpr LocalTime kLocalTime{2026, 12, 2, 22, 12, 0, 0, 0};
};

// Forwards to a LinuxIcmp and records the destinations sent to and the datagrams received.
class RecordingIcmp : public Icmp {
public:
    explicit RecordingIcmp(LinuxIcmp::SocketChoice choice = LinuxIcmp::SocketChoice::RawFirst)
        : real(choice) {}

    int Startup(uint16_t version) override { return real.Startup(version); }
    uintptr_t OpenSocket() override { return real.OpenSocket(); }
    uintptr_t OpenSocket6() override { return real.OpenSocket6(); }
    int SetReceiveTimeout(uintptr_t s, uint32_t ms) override {
        return real.SetReceiveTimeout(s, ms);
    }
    int SetSendTimeout(uintptr_t s, uint32_t ms) override { return real.SetSendTimeout(s, ms); }
    bool ResolveHosts(const char* const* names, int count, HostAddresses* results) override {
        return real.ResolveHosts(names, count, results);
    }
    int SendTo(uintptr_t s, const uint8_t* data, int length, const IpAddress& to) override {
        const int sent = real.SendTo(s, data, length, to);
        if (record) sends.push_back(Send{std::vector<uint8_t>(data, data + length), to, sent});
        if (afterSend) afterSend();
        return sent;
    }
    int WaitReadable(const uintptr_t* sockets, int count, uint32_t ms) override {
        return real.WaitReadable(sockets, count, ms);
    }
    int ReceiveQueued(uintptr_t s, uint8_t* buffer, int length, IpAddress& from) override {
        const int n = real.ReceiveQueued(s, buffer, length, from);
        if (record && n > 0) received.emplace_back(buffer, buffer + n);
        return n;
    }
    uint32_t DroppedDatagrams(uintptr_t s) override { return real.DroppedDatagrams(s); }
    void Interrupt() override { real.Interrupt(); }
    int CloseSocket(uintptr_t s) override { return real.CloseSocket(s); }

    struct Send {
        std::vector<uint8_t> bytes;
        IpAddress to;
        int result;
        uint32_t Address() const {  // an IPv4 destination as a number in network order
            uint32_t a = 0;
            std::memcpy(&a, to.bytes, 4);
            return a;
        }
    };
    std::function<void()> afterSend;  // runs after each send, for tests that act mid-pass
    LinuxIcmp real;
    bool record = true;
    std::vector<Send> sends;
    std::vector<std::vector<uint8_t>> received;
};

struct ProbeTestPlatform {
    explicit ProbeTestPlatform(LinuxIcmp::SocketChoice choice = LinuxIcmp::SocketChoice::RawFirst)
        : icmp(choice) {
        rest.runtime.processId = static_cast<uint32_t>(getpid());
    }
    uint16_t Identifier() const { return static_cast<uint16_t>(rest.runtime.processId & 0xFFFF); }

    FakePlatform rest;
    SteadyTestClock clock;
    RecordingIcmp icmp;
    LinuxTcpSessions tcpSessions;  // the real table, in the namespace of the thread that asks
    Platform os{
        clock,           rest.runtime,  rest.profile, rest.files,   rest.registry,  rest.services,
        rest.dispatcher, rest.eventLog, rest.console, rest.power,   rest.processes, icmp,
        rest.messages,   rest.strings,  rest.text,    rest.dialogs, rest.com, rest.loadCounters, /*instance=*/1,
        rest.linkLayer,  tcpSessions};
};
