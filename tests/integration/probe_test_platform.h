// The platform the host probe's integration tests and benchmarks run on: the real ICMP socket
// (wrapped to record what passes through it) and the real steady clock, with the log kept in
// memory and every other facility a fake.
#pragma once

#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/icmp.h"
#include "tests/fakes/fake_platform.h"

// Real time: milliseconds of the steady clock; pauses really sleep and are recorded.
class SteadyTestClock : public Clock {
public:
    void GetLocalTime(LocalTime& now) override { now = LocalTime{2026, 12, 2, 22, 12, 0, 0, 0}; }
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
};

// Forwards to a LinuxIcmp and records the destinations sent to and the datagrams received.
class RecordingIcmp : public Icmp {
public:
    explicit RecordingIcmp(LinuxIcmp::SocketChoice choice = LinuxIcmp::SocketChoice::RawFirst)
        : real(choice) {}

    int Startup(uint16_t version) override { return real.Startup(version); }
    uintptr_t OpenSocket() override { return real.OpenSocket(); }
    int SetReceiveTimeout(uintptr_t s, uint32_t ms) override { return real.SetReceiveTimeout(s, ms); }
    int SetSendTimeout(uintptr_t s, uint32_t ms) override { return real.SetSendTimeout(s, ms); }
    bool GetHostByName(const char* name, uint16_t& family, uint32_t& address) override {
        return real.GetHostByName(name, family, address);
    }
    uint32_t InetAddr(const char* text) override { return real.InetAddr(text); }
    int SendTo(uintptr_t s, const uint8_t* data, int length, const Ipv4Address& to) override {
        const int sent = real.SendTo(s, data, length, to);
        if (record) sends.push_back(Send{std::vector<uint8_t>(data, data + length), to, sent});
        return sent;
    }
    int RecvFrom(uintptr_t s, uint8_t* buffer, int length) override {
        const int n = real.RecvFrom(s, buffer, length);
        if (record && n > 0) received.emplace_back(buffer, buffer + n);
        return n;
    }
    int CloseSocket(uintptr_t s) override { return real.CloseSocket(s); }

    struct Send {
        std::vector<uint8_t> bytes;
        Ipv4Address to;
        int result;
    };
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
    Platform os{clock,          rest.runtime,  rest.profile,   rest.files,  rest.registry,
                rest.services,  rest.dispatcher, rest.eventLog, rest.console, rest.power,
                rest.processes, icmp,          rest.messages,  rest.strings, rest.text,
                rest.dialogs,   rest.com,      /*instance=*/1};
};
