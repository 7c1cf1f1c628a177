// Fuzzes the echo-reply test. The input is a train of datagrams, each a 2-byte length (least
// significant byte first) and its bytes. Each datagram alone must get the answer "an echo reply
// carrying our identifier" exactly when it is one, with no byte past its end read; and PingHost,
// handed the train as what the socket receives after its request, must answer true exactly when
// one of them is our reply to that request.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "probes/echo_reply.h"
#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {

constexpr uint32_t kProcessId = 0x1234ABCD;  // the identifier is its low 16 bits: CD AB
constexpr uint16_t kIdentifier = 0xABCD;

using Datagram = std::vector<uint8_t>;

// The socket holds the train, all of it from 127.0.0.1, once the request has gone out; nothing
// is queued before it.
class TrainIcmp : public Icmp {
public:
    std::vector<Datagram> train;
    size_t next = 0;
    bool sent = false;

    int Startup(uint16_t) override { return 0; }
    uintptr_t OpenSocket() override { return 3; }
    uintptr_t OpenSocket6() override { return kInvalidSocket; }
    int SetReceiveTimeout(uintptr_t, uint32_t) override { return 0; }
    int SetSendTimeout(uintptr_t, uint32_t) override { return 0; }
    bool ResolveHosts(const char* const*, int count, HostAddresses* results) override {
        for (int i = 0; i < count; ++i) {
            results[i] = HostAddresses{};
            results[i].v4 = Loopback();
        }
        return true;
    }
    int SendTo(uintptr_t, const uint8_t*, int length, const IpAddress&) override {
        sent = true;
        return length;
    }
    // Once the train is read, the rest of the time-out passes on the clock.
    int WaitReadable(const uintptr_t*, int, uint32_t milliseconds) override {
        if (sent && next < train.size()) return 0;
        if (milliseconds == kWaitForever) return kWaitInterrupted;
        clock->ms_ += milliseconds;
        return kWaitTimedOut;
    }
    int ReceiveQueued(uintptr_t, uint8_t* buffer, int length, IpAddress& from) override {
        if (!sent || next >= train.size()) return kSocketError;
        const Datagram& d = train[next++];
        size_t n = d.size() < static_cast<size_t>(length) ? d.size() : static_cast<size_t>(length);
        if (n > 0) std::memcpy(buffer, d.data(), n);
        from = Loopback();
        return static_cast<int>(n);
    }
    uint32_t DroppedDatagrams(uintptr_t) override { return 0; }  // the whole train is queued
    void Interrupt() override {}
    int CloseSocket(uintptr_t) override { return 0; }

    static IpAddress Loopback() {
        IpAddress a;
        a.family = kAfInet;
        a.bytes[0] = 127;
        a.bytes[3] = 1;
        return a;
    }
    FakeClock* clock = nullptr;
};

// What the test must answer for a datagram of n bytes.
bool Expected(const uint8_t* d, size_t n) {
    if (n == 0) return false;
    const size_t ihl = static_cast<size_t>(d[0] & 0x0F) * 4;
    if (ihl < 20 || n < ihl + 8) return false;
    if (d[ihl] != 0) return false;
    return static_cast<uint16_t>(d[ihl + 4] | (d[ihl + 5] << 8)) == kIdentifier;
}

// And PingHost besides wants the sequence of its request.
bool AnswersRequest(const uint8_t* d, size_t n, uint16_t sequence) {
    if (!Expected(d, n)) return false;
    const size_t ihl = static_cast<size_t>(d[0] & 0x0F) * 4;
    return static_cast<uint16_t>(d[ihl + 6] | (d[ihl + 7] << 8)) == sequence;
}

std::vector<Datagram> Split(const uint8_t* data, size_t size) {
    std::vector<Datagram> train;
    size_t at = 0;
    while (at + 2 <= size && train.size() < 64) {
        size_t length = data[at] | (data[at + 1] << 8);
        at += 2;
        if (length > size - at) length = size - at;
        train.emplace_back(data + at, data + at + length);
        at += length;
    }
    return train;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FakePlatform fake;
    static TrainIcmp icmp;
    static Platform os{
        fake.clock,      fake.runtime,  fake.profile, fake.files,   fake.registry,  fake.services,
        fake.dispatcher, fake.eventLog, fake.console, fake.power,   fake.processes, icmp,
        fake.messages,   fake.strings,  fake.text,    fake.dialogs, fake.com, fake.loadCounters,       1};
    static ServiceModule module(os);
    fake.runtime.processId = kProcessId;
    module.pingSocket = 3;
    module.settings.SocketTimeout = 1000;

    icmp.clock = &fake.clock;
    icmp.train = Split(data, size);
    icmp.next = 0;
    icmp.sent = false;
    const uint16_t sequence = ServiceModule::echoSequence;
    bool any = false;
    for (const Datagram& d : icmp.train) {
        // A copy of exactly its size, so that a read past the end is caught.
        std::vector<uint8_t> exact(d);
        const bool expected = Expected(exact.data(), exact.size());
        if (IsOurEchoReply(exact.data(), static_cast<int>(exact.size()), kIdentifier) != expected)
            std::abort();
        const size_t seen = d.size() < kEchoBufferSize ? d.size() : kEchoBufferSize;
        any = any || AnswersRequest(d.data(), seen, sequence);
    }
    if (module.PingHost("127.0.0.1") != any) std::abort();
    return 0;
}
