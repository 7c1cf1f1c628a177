// Fuzzes the echo-reply test: whatever datagram the socket hands up after a request, PingHost
// reads within it and answers exactly "an echo reply carrying our identifier".
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {

constexpr uint32_t kProcessId = 0x1234ABCD;  // the identifier is its low 16 bits: CD AB

// An ICMP socket whose one datagram is the fuzzer's input.
class DatagramIcmp : public Icmp {
public:
    const uint8_t* data = nullptr;
    size_t size = 0;

    int Startup(uint16_t) override { return 0; }
    uintptr_t OpenSocket() override { return 3; }
    int SetReceiveTimeout(uintptr_t, uint32_t) override { return 0; }
    int SetSendTimeout(uintptr_t, uint32_t) override { return 0; }
    bool GetHostByName(const char*, uint16_t&, uint32_t&) override { return false; }
    uint32_t InetAddr(const char*) override { return 0x0100007Fu; }
    int SendTo(uintptr_t, const uint8_t*, int length, const Ipv4Address&) override { return length; }
    int RecvFrom(uintptr_t, uint8_t* buffer, int length) override {
        size_t n = size < static_cast<size_t>(length) ? size : static_cast<size_t>(length);
        std::memcpy(buffer, data, n);
        return static_cast<int>(n);
    }
    int CloseSocket(uintptr_t) override { return 0; }
};

// What the test must answer for a datagram of n bytes.
bool Expected(const uint8_t* d, size_t n) {
    if (n == 0) return false;
    size_t ihl = static_cast<size_t>(d[0] & 0x0F) * 4;
    if (n < ihl + 8) return false;
    if (d[ihl] != 0) return false;
    uint16_t id = static_cast<uint16_t>(d[ihl + 4] | (d[ihl + 5] << 8));
    return id == (kProcessId & 0xFFFF);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FakePlatform fake;
    static DatagramIcmp icmp;
    static Platform os{fake.clock,    fake.runtime,  fake.profile,  fake.files,    fake.registry,
                       fake.services, fake.dispatcher, fake.eventLog, fake.console, fake.power,
                       fake.processes, icmp,          fake.messages, fake.strings,  fake.text,
                       fake.dialogs,  fake.com,      1};
    fake.runtime.processId = kProcessId;
    static ServiceModule module(os);
    module.pingSocket = 3;

    icmp.data = data;
    icmp.size = size;
    size_t seen = size < kEchoBufferSize ? size : kEchoBufferSize;
    if (module.PingHost("127.0.0.1") != Expected(data, seen)) std::abort();
    return 0;
}
