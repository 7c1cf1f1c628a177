// The host probe: an ICMP echo request to every listed client at once, IPv4 and IPv6; the lowest
// slot that answers within one time-out decides.
#include <cstring>

#include "probes/echo_reply.h"
#include "service/service_module.h"

uint16_t ServiceModule::echoSequence = 0;

namespace {

constexpr uint16_t kWinsockVersion = 0x0102;  // major 2 in the low byte, minor 1 in the high byte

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

constexpr uint8_t kEcho6RequestType = 128;
constexpr uint8_t kEcho6ReplyType = 129;
constexpr int kFamilies = 2;  // each host's IPv4 and IPv6 request, in this order

// One listed host of a pass: the sequence its requests carry, the addresses they went to
// (family 0 where none went) and whether one of them was answered.
struct HostRequest {
    uint16_t sequence = 0;
    IpAddress to[kFamilies];
    bool answered = false;
    bool Outstanding() const { return !answered && (to[0].family != 0 || to[1].family != 0); }
};

uint16_t Little16(const uint8_t* at) { return static_cast<uint16_t>(at[0] | (at[1] << 8)); }

// The same address, and for a link-local one the same interface (a scope of 0 names none).
bool SameAddress(const IpAddress& a, const IpAddress& b) {
    if (a.family != b.family || a.family == 0) return false;
    if (a.scope != 0 && b.scope != 0 && a.scope != b.scope) return false;
    const int length = a.family == kAfInet ? 4 : 16;
    for (int i = 0; i < length; ++i) {
        if (a.bytes[i] != b.bytes[i]) return false;
    }
    return true;
}

// The ICMPv6 form of the request: the same bytes with the IPv6 echo type; the system computes
// the checksum over its pseudo-header, so the field goes out as 0 for it to fill.
void MakeEcho6Request(const uint8_t* request, uint8_t* request6) {
    for (int i = 0; i < kEchoRequestLength; ++i) request6[i] = request[i];
    request6[0] = kEcho6RequestType;
    PutLittle16(request6 + kChecksumOffset, 0);
}

// The sequence a received datagram answers, or -1 when it is no echo reply of ours. IPv4
// datagrams carry their IP header, IPv6 ones are the ICMPv6 message alone.
int AnsweredSequence(int family, const uint8_t* datagram, int length, uint16_t identifier) {
    if (family == 0) {
        if (!IsOurEchoReply(datagram, length, identifier)) return -1;
        const int headerLength = (datagram[0] & 0x0F) * 4;
        return Little16(datagram + headerLength + kSequenceOffset);
    }
    if (length < 8 || datagram[0] != kEcho6ReplyType) return -1;
    if (Little16(datagram + kIdentifierOffset) != identifier) return -1;
    return Little16(datagram + kSequenceOffset);
}

// The lowest host that answered, once no host before it can still answer; -1 while none is.
int CertainAnswer(const HostRequest* hosts, int count) {
    for (int i = 0; i < count; ++i) {
        if (hosts[i].answered) return i;
        if (hosts[i].Outstanding()) return -1;
    }
    return -1;
}

int LowestAnswered(const HostRequest* hosts, int count) {
    for (int i = 0; i < count; ++i) {
        if (hosts[i].answered) return i;
    }
    return kHostPassNoAnswer;
}

bool AnyOutstanding(const HostRequest* hosts, int count) {
    for (int i = 0; i < count; ++i) {
        if (hosts[i].Outstanding()) return true;
    }
    return false;
}

// Marks the host whose request the datagram answers: our identifier, that request's sequence,
// and the address that request went to.
void MatchReply(HostRequest* hosts, int count, int family, const uint8_t* datagram, int length,
                const IpAddress& from, uint16_t identifier) {
    const int sequence = AnsweredSequence(family, datagram, length, identifier);
    if (sequence < 0) return;
    for (int i = 0; i < count; ++i) {
        if (hosts[i].sequence == sequence && SameAddress(hosts[i].to[family], from))
            hosts[i].answered = true;
    }
}

// How a reading of the queued datagrams ended: nothing was left, the time given ran out with
// datagrams still queued, or a stop came.
enum class ReadEnd { Emptied, OutOfTime, Stopped };

// The datagrams read between two looks at the clock and at a stop: under a flood every look
// costs a system call, so they are few, and a stop still ends the reading within microseconds.
constexpr int kReadBatch = 64;
// The read-off of what the sockets hold from before a pass, and the last reading after its
// time-out, are bounded so: a flood can lengthen a pass by no more than these.
constexpr uint32_t kReadOffMs = 50;
constexpr uint32_t kLastReadMs = 20;
constexpr uint64_t kNoDeadline = ~0ull;

// Reads what both sockets hold, a batch from each in turn so that neither starves the other,
// until none is queued, the clock reaches `until` or a stop comes. With `hosts`, each datagram
// is matched against the pass's requests, and the reading ends once the answer is certain.
ReadEnd ReadQueued(ServiceModule& m, uint64_t until, HostRequest* hosts, int count) {
    const uint16_t identifier = OurIdentifier(m.os);
    const uintptr_t sockets[kFamilies] = {m.pingSocket, m.pingSocket6};
    for (;;) {
        const int ready = m.os.icmp.WaitReadable(sockets, kFamilies, 0);
        if (ready == kWaitInterrupted) return ReadEnd::Stopped;
        if (ready < 0 || ready >= kFamilies) return ReadEnd::Emptied;
        for (int f = 0; f < kFamilies; ++f) {
            if (sockets[f] == kInvalidSocket) continue;
            for (int i = 0; i < kReadBatch; ++i) {
                IpAddress from;
                const int received =
                    m.os.icmp.ReceiveQueued(sockets[f], m.echoReply, kEchoBufferSize, from);
                if (received == kSocketError) break;
                if (hosts != nullptr)
                    MatchReply(hosts, count, f, m.echoReply, received, from, identifier);
            }
        }
        if (hosts != nullptr && CertainAnswer(hosts, count) >= 0) return ReadEnd::Emptied;
        if (m.os.clock.MonotonicMs() >= until) return ReadEnd::OutOfTime;
    }
}

// The count of datagrams the system dropped from either socket for a full queue, so far.
uint64_t Dropped(ServiceModule& m) {
    uint64_t dropped = 0;
    if (m.pingSocket != kInvalidSocket) dropped += m.os.icmp.DroppedDatagrams(m.pingSocket);
    if (m.pingSocket6 != kInvalidSocket) dropped += m.os.icmp.DroppedDatagrams(m.pingSocket6);
    return dropped;
}

// The pass's outcome once its time is up: the lowest host that answered; else, when the sockets
// still held datagrams that could not be read in time, or the system dropped some for a full
// queue during the pass, one of them may have been an answer, so the pass cannot say that none
// came.
int OutcomeAtTimeOut(ServiceModule& m, HostRequest* hosts, int count, uint64_t droppedBefore) {
    const ReadEnd last = ReadQueued(m, m.os.clock.MonotonicMs() + kLastReadMs, hosts, count);
    if (last == ReadEnd::Stopped) return kHostPassAbandoned;
    const int lowest = LowestAnswered(hosts, count);
    if (lowest != kHostPassNoAnswer) return lowest;
    if (last == ReadEnd::OutOfTime || Dropped(m) != droppedBefore) return kHostPassUnread;
    return lowest;
}

// Reads replies until the lowest answering host is certain, none is outstanding, or the
// time-out has passed since `sentAt`. A time-out of 0 is the platform's "no time-out": the pass
// then has no deadline either. A stop abandons the pass.
int AwaitReplies(ServiceModule& m, HostRequest* hosts, int count, uint64_t sentAt,
                 uint64_t droppedBefore) {
    const uintptr_t sockets[kFamilies] = {m.pingSocket, m.pingSocket6};
    const uint32_t timeoutMs = static_cast<uint32_t>(m.settings.SocketTimeout);
    const uint64_t deadline = timeoutMs != 0 ? sentAt + timeoutMs : kNoDeadline;
    for (;;) {
        const int certain = CertainAnswer(hosts, count);
        if (certain >= 0) return certain;
        if (!AnyOutstanding(hosts, count)) return LowestAnswered(hosts, count);
        uint32_t wait = kWaitForever;
        if (deadline != kNoDeadline) {
            const uint64_t now = m.os.clock.MonotonicMs();
            if (now >= deadline) return OutcomeAtTimeOut(m, hosts, count, droppedBefore);
            wait = static_cast<uint32_t>(deadline - now);
        }
        const int ready = m.os.icmp.WaitReadable(sockets, kFamilies, wait);
        if (ready == kWaitInterrupted) return kHostPassAbandoned;
        if (ready < 0 || ready >= kFamilies) continue;  // the deadline is looked at above
        if (ReadQueued(m, deadline, hosts, count) == ReadEnd::Stopped) return kHostPassAbandoned;
    }
}

// The IPv6 socket beside the IPv4 one. Its failures write no line: a machine without IPv6 is
// told by the sendto line of a host that needs it.
uintptr_t OpenPingSocket6(Icmp& icmp, uint32_t timeout) {
    const uintptr_t socket = icmp.OpenSocket6();
    if (socket == kInvalidSocket) return kInvalidSocket;
    if (icmp.SetReceiveTimeout(socket, timeout) == kSocketError ||
        icmp.SetSendTimeout(socket, timeout) == kSocketError) {
        icmp.CloseSocket(socket);
        return kInvalidSocket;
    }
    return socket;
}

// Whether the host steps run at all: a trigger that looks at clients, and a client listed.
bool AsksForClients(const Settings& settings) {
    if (settings.ShutdownTrigger == TriggerTime) return false;
    for (int slot = 0; slot < kHostSlots; ++slot) {
        if (settings.HostName[slot][0] != '\0') return true;
    }
    return false;
}

}  // namespace

// A run whose settings ask for clients and that has no socket to ask them with says so from its
// start, in the living status, before its first host step.
bool ServiceModule::OpenPingSocket() {
    const bool opened = OpenPingSockets();
    if (!opened && AsksForClients(settings)) hostLook = HostLook::NoSocket;
    return opened;
}

bool ServiceModule::OpenPingSockets() {
    pingSocket = kInvalidSocket;
    pingSocket6 = kInvalidSocket;
    pingUnavailableWarned = false;  // each run says once why it cannot look
    repliesUnreadWarned = false;
    hostLook = HostLook::Looked;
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
    pingSocket6 = OpenPingSocket6(os.icmp, timeout);
    return true;
}

int ServiceModule::ClosePingSocket() {
    if (pingSocket6 != kInvalidSocket) os.icmp.CloseSocket(pingSocket6);
    pingSocket6 = kInvalidSocket;
    const int result = os.icmp.CloseSocket(pingSocket);
    pingSocket = kInvalidSocket;
    return result;
}

bool ServiceModule::CheckHosts() {
    BuildEchoRequest(echoRequest, OurIdentifier(os));
    hostPassAbandoned = false;
    const char* names[kHostSlots];
    int count = 0;
    for (int slot = 0; slot < kHostSlots; ++slot) {
        const char* host = settings.HostName[slot];
        if (host[0] != '\0') names[count++] = host;  // a free slot: no request
    }
    // A probe that cannot look has not seen the clients off: the step counts as in use.
    if (count > 0 && pingSocket == kInvalidSocket) {
        hostLook = HostLook::NoSocket;
        WarnHostLookOnce();
        VLOG_STEP(LOG, "Hosts not pinged (no ICMP socket): in use!\n");
        return NoteUse(UseCause::Client);
    }
    const int answered = HostPass(names, count);
    if (answered == kHostPassAbandoned) {
        hostPassAbandoned = true;  // a stop came: no decision and no line
        return false;
    }
    hostLook = answered == kHostPassUnread ? HostLook::RepliesUnread : HostLook::Looked;
    if (NoteLinkOutcome(names, answered)) return true;  // the link layer's answer, or no asking
    if (answered == kHostPassUnread) {
        WarnHostLookOnce();
        VLOG_STEP(LOG, "Host replies not all read in time: in use!\n");
        return NoteUse(UseCause::Client);
    }
    if (answered >= 0) {
        VLOG_STEP(LOG, "[%s] Power ON!\n", names[answered]);
        return NoteUse(UseCause::Client);
    }
    VLOG_STEP(LOG, "All hosts power OFF!\n");
    return false;
}

bool ServiceModule::PingHost(const char* name) {
    const char* names[] = {name};
    return HostPass(names, 1) >= 0;
}

// Every host is sent its requests at once, in the order given, IPv4 before IPv6; then replies
// are read for one time-out. The hosts take the sequence numbers in order, also one whose name
// does not resolve. What the sockets hold from before is read off first, for a bounded time, so
// that only replies to this pass's requests count; what a flood leaves of it is read with the
// replies, and the matching tells them apart.
int ServiceModule::HostPass(const char* const* names, int count) {
    if (count > kHostSlots) count = kHostSlots;
    if (count <= 0) return kHostPassNoAnswer;
    if (ReadQueued(*this, os.clock.MonotonicMs() + kReadOffMs, nullptr, 0) == ReadEnd::Stopped)
        return kHostPassAbandoned;
    const uint64_t droppedBefore = Dropped(*this);
    HostAddresses addresses[kHostSlots];
    if (!os.icmp.ResolveHosts(names, count, addresses)) return kHostPassAbandoned;
    SendLinkRequests(addresses, count);  // LinkProbe: asked at the link layer beside the echo

    HostRequest hosts[kHostSlots];
    uint8_t request6[kEchoRequestLength];
    for (int i = 0; i < count; ++i) {
        hosts[i].sequence = echoSequence;
        StampEchoRequest(echoRequest, os.clock.GetTickCount(), echoSequence++);
        MakeEcho6Request(echoRequest, request6);
        const IpAddress* to[kFamilies] = {&addresses[i].v4, &addresses[i].v6};
        const uint8_t* bytes[kFamilies] = {echoRequest, request6};
        const uintptr_t sockets[kFamilies] = {pingSocket, pingSocket6};
        bool tried = false;
        for (int f = 0; f < kFamilies; ++f) {
            if (to[f]->family == 0) continue;
            tried = true;
            if (os.icmp.SendTo(sockets[f], bytes[f], kEchoRequestLength, *to[f]) != kSocketError)
                hosts[i].to[f] = *to[f];
        }
        // One line for a host that no request reached, as for a host of one family.
        if (tried && !hosts[i].Outstanding())
            VLOG(ERR, "     Error --- sendto(); function error! host=[%s]\n", names[i]);
    }
    const uint64_t sentAt = os.clock.MonotonicMs();
    return LinkPassOutcome(AwaitReplies(*this, hosts, count, sentAt, droppedBefore), sentAt, count);
}

// Once a run, in the log whatever its threshold and in the event log, the reason why a host
// step could not look; the step itself counts as in use.
void ServiceModule::WarnHostLookOnce() {
    if (hostLook == HostLook::NoSocket && !pingUnavailableWarned) {
        VLOG_ALWAYS(WRN,
                    "     Warning --- no ICMP socket could be opened: the clients cannot be "
                    "pinged, and every host step counts as in use\n");
        WriteEventWarning(
            "No ICMP socket could be opened: the clients cannot be pinged, and every host step "
            "counts as in use");
        pingUnavailableWarned = true;
    }
    if (hostLook == HostLook::RepliesUnread && !repliesUnreadWarned) {
        VLOG_ALWAYS(WRN,
                    "     Warning --- the ICMP replies could not all be read within the "
                    "time-out: such a host step counts as in use\n");
        WriteEventWarning(
            "The ICMP replies could not all be read within the time-out: such a host step "
            "counts as in use");
        repliesUnreadWarned = true;
    }
}

bool ServiceModule::HostsCannotBePinged() {
    if (!AsksForClients(settings)) return false;
    if (os.icmp.Startup(kWinsockVersion) != 0) return true;
    const uintptr_t socket = os.icmp.OpenSocket();
    if (socket == kInvalidSocket) return true;
    os.icmp.CloseSocket(socket);
    return false;
}

void ServiceModule::AppendHostLookNote(char* text, size_t size) {
    if (hostLook == HostLook::Looked) return;
    const uint32_t row =
        hostLook == HostLook::NoSocket ? kStringHostsNotPinged : kStringHostRepliesUnread;
    char note[kLivingStatusSize];
    if (os.strings.LoadString(os.instance, row, note, sizeof note) == 0) return;
    const size_t used = std::strlen(text);
    if (used + std::strlen(note) >= size) return;  // a note is added whole or not at all
    std::memcpy(text + used, note, std::strlen(note) + 1);
}
