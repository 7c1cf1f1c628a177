// The host probe: an ICMP echo request to each listed client in slot order until one answers.
#include "probes/echo_reply.h"
#include "service/service_module.h"

uint16_t ServiceModule::echoSequence = 0;

namespace {

constexpr uint16_t kWinsockVersion = 0x0102;  // major 2 in the low byte, minor 1 in the high byte
constexpr uint32_t kFailedSlotPauseMs = 100;

constexpr uint8_t kEchoRequestType = 8;
constexpr int kChecksumOffset = 2;
constexpr int kIdentifierOffset = 4;
constexpr int kSequenceOffset = 6;
constexpr int kTimestampOffset = 8;
constexpr int kDataOffset = 12;
constexpr int kDataLength = 32;
constexpr uint8_t kDataByte = 0x45;

// The request's fields go out least significant byte first, as the reference platform lays
// them in memory; receivers echo them back unchanged, so only our own reply test reads them.
void PutLittle16(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value & 0xFF);
    at[1] = static_cast<uint8_t>((value >> 8) & 0xFF);
}

void PutLittle32(uint8_t* at, uint32_t value) {
    PutLittle16(at, value & 0xFFFF);
    PutLittle16(at + 2, value >> 16);
}

uint16_t OurIdentifier(Platform& os) {
    return static_cast<uint16_t>(os.runtime.GetCurrentProcessId() & 0xFFFF);
}

// The fixed part of the request: type, code, identifier and data; the rest of the buffer zero.
void BuildEchoRequest(uint8_t* request, uint16_t identifier) {
    for (int i = 0; i < kEchoBufferSize; ++i) request[i] = 0;
    request[0] = kEchoRequestType;
    PutLittle16(request + kIdentifierOffset, identifier);
    for (int i = 0; i < kDataLength; ++i) request[kDataOffset + i] = kDataByte;
}

// The per-host part: timestamp, sequence and the checksum over all 44 bytes.
void StampEchoRequest(uint8_t* request, uint32_t tickCount, uint16_t sequence) {
    PutLittle16(request + kChecksumOffset, 0);
    PutLittle32(request + kTimestampOffset, tickCount);
    PutLittle16(request + kSequenceOffset, sequence);
    PutLittle16(request + kChecksumOffset, IcmpChecksum(request, kEchoRequestLength));
}

// The slot's text as a host name first, then as a dotted address; false when it is neither.
bool ResolveHost(Icmp& icmp, const char* name, Ipv4Address& to) {
    to = Ipv4Address{};
    uint16_t family = 0;
    uint32_t address = 0;
    if (icmp.GetHostByName(name, family, address)) {
        to.family = family;
        to.address = address;
        return true;
    }
    const uint32_t dotted = icmp.InetAddr(name);
    if (dotted == kInaddrNone) return false;
    to.family = kAfInet;
    to.address = dotted;
    return true;
}

// Reads datagrams until one is our echo reply or `timeoutMs` has passed since `sentAt`. A raw
// socket hands up every ICMP message of the machine (our own request on loopback, other
// programs' pings, error notices), so anything else is passed over; each further read waits
// only for what is left of the time-out. The socket's receive time-out is put back afterwards.
// A time-out of 0 is the platform's "no time-out": the exchange then has no deadline either.
bool AwaitEchoReply(Platform& os, uintptr_t socket, uint8_t* reply, uint16_t identifier,
                    uint32_t timeoutMs, uint64_t sentAt) {
    bool answered = false;
    bool shortened = false;
    for (;;) {
        const int received = os.icmp.RecvFrom(socket, reply, kEchoBufferSize);
        if (received == kSocketError) break;  // time-out or failure: no answer
        if (IsOurEchoReply(reply, received, identifier)) {
            answered = true;
            break;
        }
        if (timeoutMs == 0) continue;
        const uint64_t elapsed = os.clock.MonotonicMs() - sentAt;
        if (elapsed >= timeoutMs) break;
        os.icmp.SetReceiveTimeout(socket, static_cast<uint32_t>(timeoutMs - elapsed));
        shortened = true;
    }
    if (shortened) os.icmp.SetReceiveTimeout(socket, timeoutMs);
    return answered;
}

}  // namespace

bool ServiceModule::OpenPingSocket() {
    pingSocket = kInvalidSocket;
    if (os.icmp.Startup(kWinsockVersion) != 0) {
        VLOG(ERR, "     Error --- WSAStartup(); function error!\n");
        return false;
    }
    pingSocket = os.icmp.OpenSocket();
    if (pingSocket == kInvalidSocket) {
        VLOG(ERR, "     Error --- socket(); function error!\n");
        return false;
    }
    const uint32_t timeout = static_cast<uint32_t>(settings.SocketTimeout);
    if (os.icmp.SetReceiveTimeout(pingSocket, timeout) == kSocketError) {
        VLOG(ERR, "     Error --- setsockopt(); function error!\n");
        ClosePingSocket();
        return false;
    }
    if (os.icmp.SetSendTimeout(pingSocket, timeout) == kSocketError) {
        VLOG(ERR, "     Error --- setsockopt(); function error!\n");
        ClosePingSocket();
        return false;
    }
    return true;
}

int ServiceModule::ClosePingSocket() {
    const int result = os.icmp.CloseSocket(pingSocket);
    pingSocket = kInvalidSocket;
    return result;
}

bool ServiceModule::CheckHosts() {
    BuildEchoRequest(echoRequest, OurIdentifier(os));
    for (int slot = 0; slot < kHostSlots; ++slot) {
        const char* host = settings.HostName[slot];
        if (host[0] == '\0') continue;  // a free slot: no request, no pause
        if (PingHost(host)) {
            VLOG_STEP(LOG, "[%s] Power ON!\n", host);
            return true;
        }
        os.clock.Sleep(kFailedSlotPauseMs);
    }
    VLOG_STEP(LOG, "All hosts power OFF!\n");
    return false;
}

bool ServiceModule::PingHost(const char* name) {
    // The request is stamped before the name is resolved: a name that does not resolve still
    // uses up a sequence number.
    StampEchoRequest(echoRequest, os.clock.GetTickCount(), echoSequence++);

    Ipv4Address to;
    if (!ResolveHost(os.icmp, name, to)) return false;

    if (os.icmp.SendTo(pingSocket, echoRequest, kEchoRequestLength, to) == kSocketError) {
        VLOG(ERR, "     Error --- sendto(); function error! host=[%s]\n", name);
        return false;
    }
    const uint64_t sentAt = os.clock.MonotonicMs();
    return AwaitEchoReply(os, pingSocket, echoReply, OurIdentifier(os),
                          static_cast<uint32_t>(settings.SocketTimeout), sentAt);
}
