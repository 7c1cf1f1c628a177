// Win32Icmp: Winsock 2. A raw IPv4 socket hands up each datagram with its IPv4 header in front,
// a raw ICMPv6 socket the message alone; the system fills in the ICMPv6 checksum.
#include "platform/win32/icmp.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <cstring>

namespace {

constexpr int kIpProtoIcmp6 = 58;
constexpr uint32_t kWaitSliceMs = 20;  // how long a socket wait goes without looking at a stop
constexpr SIZE_T kResolverStack = 256 * 1024;

SOCKET Sock(uintptr_t socket) { return static_cast<SOCKET>(socket); }

// Winsock takes its time-outs as a DWORD of milliseconds.
int SetTimeout(uintptr_t socket, int option, uint32_t milliseconds) {
    DWORD value = milliseconds;
    return ::setsockopt(Sock(socket), SOL_SOCKET, option, reinterpret_cast<const char*>(&value),
                        sizeof value);
}

bool ToIpAddress(const sockaddr_storage& from, IpAddress& to) {
    to = IpAddress{};
    if (from.ss_family == AF_INET) {
        to.family = kAfInet;
        std::memcpy(to.bytes, &reinterpret_cast<const sockaddr_in&>(from).sin_addr, 4);
        return true;
    }
    if (from.ss_family == AF_INET6) {
        const auto& in6 = reinterpret_cast<const sockaddr_in6&>(from);
        to.family = kAfInet6;
        std::memcpy(to.bytes, &in6.sin6_addr, 16);
        to.scope = in6.sin6_scope_id;
        return true;
    }
    return false;
}

using GetAddrInfoFunction = int(WSAAPI*)(const char*, const char*, const addrinfo*, addrinfo**);
using FreeAddrInfoFunction = void(WSAAPI*)(addrinfo*);

// getaddrinfo and freeaddrinfo have no fixed ordinal in ws2_32, so they are looked up by name
// in the loaded library rather than imported; both null where the system has none.
struct AddrInfoCalls {
    GetAddrInfoFunction get = nullptr;
    FreeAddrInfoFunction free = nullptr;
};

const AddrInfoCalls& AddrInfo() {
    static const AddrInfoCalls calls = [] {
        AddrInfoCalls found;
        HMODULE winsock = GetModuleHandleA("ws2_32.dll");
        if (winsock == nullptr) return found;
        found.get = reinterpret_cast<GetAddrInfoFunction>(
            reinterpret_cast<void*>(GetProcAddress(winsock, "getaddrinfo")));
        found.free = reinterpret_cast<FreeAddrInfoFunction>(
            reinterpret_cast<void*>(GetProcAddress(winsock, "freeaddrinfo")));
        if (found.get == nullptr || found.free == nullptr) found = AddrInfoCalls{};
        return found;
    }();
    return calls;
}

// Without getaddrinfo: the first IPv4 address of gethostbyname, or a dotted address.
bool LookupIpv4Only(const char* name, bool numericOnly, HostAddresses& out) {
    out = HostAddresses{};
    if (!numericOnly) {
        hostent* entry = ::gethostbyname(name);
        if (entry != nullptr && entry->h_addrtype == AF_INET && entry->h_length == 4 &&
            entry->h_addr_list != nullptr && entry->h_addr_list[0] != nullptr) {
            out.v4.family = kAfInet;
            std::memcpy(out.v4.bytes, entry->h_addr_list[0], 4);
            return true;
        }
    }
    const unsigned long dotted = ::inet_addr(name);
    if (dotted == INADDR_NONE) return false;
    out.v4.family = kAfInet;
    std::memcpy(out.v4.bytes, &dotted, 4);
    return true;
}

// getaddrinfo of one name: the first address of each family; `numericOnly` takes a literal
// address of either family alone.
bool Lookup(const char* name, bool numericOnly, HostAddresses& out) {
    const AddrInfoCalls& calls = AddrInfo();
    if (calls.get == nullptr) return LookupIpv4Only(name, numericOnly, out);
    out = HostAddresses{};
    addrinfo hints;
    std::memset(&hints, 0, sizeof hints);
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_DGRAM;
    hints.ai_flags = numericOnly ? AI_NUMERICHOST : 0;
    addrinfo* found = nullptr;
    if (calls.get(name, nullptr, &hints, &found) != 0 || found == nullptr) return false;
    for (const addrinfo* a = found; a != nullptr; a = a->ai_next) {
        if (a->ai_addr == nullptr || a->ai_addrlen > sizeof(sockaddr_storage)) continue;
        sockaddr_storage storage;
        std::memset(&storage, 0, sizeof storage);
        std::memcpy(&storage, a->ai_addr, a->ai_addrlen);
        IpAddress address;
        if (!ToIpAddress(storage, address)) continue;
        IpAddress& slot = address.family == kAfInet ? out.v4 : out.v6;
        if (slot.family == 0) slot = address;
    }
    calls.free(found);
    return true;
}

// What one call of ResolveHosts shares with its threads; freed by its last holder, so that a
// resolution abandoned by a stop leaves its threads to finish on their own.
struct Resolution {
    LONG holders = 1;    // the caller and each thread
    LONG remaining = 1;  // the names not yet done, and one while they are handed out
    HANDLE done = nullptr;
    int count = 0;
    char (*names)[256] = nullptr;
    HostAddresses* results = nullptr;
};

void Release(Resolution* r) {
    if (InterlockedDecrement(&r->holders) != 0) return;
    CloseHandle(r->done);
    delete[] r->names;
    delete[] r->results;
    delete r;
}

void FinishOne(Resolution* r) {
    if (InterlockedDecrement(&r->remaining) == 0) SetEvent(r->done);
}

struct Job {
    Resolution* resolution;
    int index;
};

DWORD WINAPI ResolveOne(LPVOID argument) {
    Job* job = static_cast<Job*>(argument);
    Resolution* r = job->resolution;
    Lookup(r->names[job->index], false, r->results[job->index]);
    FinishOne(r);
    Release(r);
    delete job;
    return 0;
}

bool StartResolver(Resolution* r, int index) {
    Job* job = new Job{r, index};
    InterlockedIncrement(&r->holders);
    InterlockedIncrement(&r->remaining);
    HANDLE thread = CreateThread(nullptr, kResolverStack, ResolveOne, job,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread != nullptr) {
        CloseHandle(thread);
        return true;
    }
    InterlockedDecrement(&r->remaining);
    InterlockedDecrement(&r->holders);
    delete job;
    return false;
}

}  // namespace

Win32Icmp::Win32Icmp() : interruptEvent_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

Win32Icmp::~Win32Icmp() {
    if (interruptEvent_ != nullptr) CloseHandle(interruptEvent_);
}

int Win32Icmp::Startup(uint16_t version) {
    WSADATA data;
    return ::WSAStartup(version, &data);
}

uintptr_t Win32Icmp::OpenSocket() {
    return static_cast<uintptr_t>(::socket(AF_INET, SOCK_RAW, IPPROTO_ICMP));
}

uintptr_t Win32Icmp::OpenSocket6() {
    return static_cast<uintptr_t>(::socket(AF_INET6, SOCK_RAW, kIpProtoIcmp6));
}

int Win32Icmp::SetReceiveTimeout(uintptr_t socket, uint32_t milliseconds) {
    return SetTimeout(socket, SO_RCVTIMEO, milliseconds);
}

int Win32Icmp::SetSendTimeout(uintptr_t socket, uint32_t milliseconds) {
    return SetTimeout(socket, SO_SNDTIMEO, milliseconds);
}

// Literal addresses are read at once; every other name goes to a thread of its own (or is
// resolved here when none can be started), and the call waits for the last or for a stop.
bool Win32Icmp::ResolveHosts(const char* const* names, int count, HostAddresses* results) {
    if (interrupted_) return false;
    Resolution* r = new Resolution;
    r->done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    r->count = count;
    r->names = new char[count > 0 ? count : 1][256]();
    r->results = new HostAddresses[count > 0 ? count : 1];
    bool anyThread = false;
    for (int i = 0; i < count; ++i) {
        if (Lookup(names[i], true, results[i])) continue;
        std::strncpy(r->names[i], names[i], 255);
        r->names[i][255] = '\0';
        if (r->done != nullptr && StartResolver(r, i)) {
            anyThread = true;
            continue;
        }
        r->names[i][0] = '\0';  // no thread: resolved here, the others go on meanwhile
        Lookup(names[i], false, results[i]);
    }
    FinishOne(r);  // every name has been handed out
    bool finished = true;
    if (anyThread) {
        HANDLE events[2] = {r->done, interruptEvent_};
        const DWORD woke =
            WaitForMultipleObjects(interruptEvent_ != nullptr ? 2 : 1, events, FALSE, INFINITE);
        finished = woke == WAIT_OBJECT_0 && !interrupted_;
        if (finished) {
            for (int i = 0; i < count; ++i) {
                if (r->names[i][0] != '\0') results[i] = r->results[i];
            }
        }
    }
    Release(r);
    return finished;
}

int Win32Icmp::SendTo(uintptr_t socket, const uint8_t* data, int length, const IpAddress& to) {
    sockaddr_storage storage;
    std::memset(&storage, 0, sizeof storage);
    int storageLength = 0;
    if (to.family == kAfInet) {
        auto& in = reinterpret_cast<sockaddr_in&>(storage);
        in.sin_family = AF_INET;
        std::memcpy(&in.sin_addr, to.bytes, 4);
        storageLength = sizeof in;
    } else if (to.family == kAfInet6) {
        auto& in6 = reinterpret_cast<sockaddr_in6&>(storage);
        in6.sin6_family = AF_INET6;
        std::memcpy(&in6.sin6_addr, to.bytes, 16);
        in6.sin6_scope_id = to.scope;
        storageLength = sizeof in6;
    } else {
        return kSocketError;
    }
    return ::sendto(Sock(socket), reinterpret_cast<const char*>(data), length, 0,
                    reinterpret_cast<const sockaddr*>(&storage), storageLength);
}

// The sockets are looked at once even when no time is left, so a wait of 0 milliseconds tells
// whether a datagram is queued now.
int Win32Icmp::WaitReadable(const uintptr_t* sockets, int count, uint32_t milliseconds) {
    const DWORD start = GetTickCount();
    for (bool first = true;; first = false) {
        if (interrupted_) return kWaitInterrupted;
        uint32_t slice = kWaitSliceMs;
        if (milliseconds != kWaitForever) {
            const uint32_t elapsed = GetTickCount() - start;
            if (elapsed >= milliseconds && !first) return kWaitTimedOut;
            slice = elapsed >= milliseconds ? 0 : milliseconds - elapsed;
            if (slice > kWaitSliceMs) slice = kWaitSliceMs;
        }
        fd_set readable;
        readable.fd_count = 0;
        for (int i = 0; i < count && readable.fd_count < FD_SETSIZE; ++i) {
            if (sockets[i] == kInvalidSocket) continue;
            readable.fd_array[readable.fd_count++] = Sock(sockets[i]);
        }
        timeval tv;
        tv.tv_sec = 0;
        tv.tv_usec = static_cast<long>(slice * 1000);
        if (readable.fd_count == 0) {
            Sleep(slice);  // select refuses an empty set; nothing can arrive
            continue;
        }
        if (::select(0, &readable, nullptr, nullptr, &tv) <= 0) continue;
        for (int i = 0; i < count; ++i) {
            for (u_int k = 0; k < readable.fd_count; ++k) {
                if (readable.fd_array[k] == Sock(sockets[i])) return i;
            }
        }
    }
}

int Win32Icmp::ReceiveQueued(uintptr_t socket, uint8_t* buffer, int length, IpAddress& from) {
    fd_set readable;
    readable.fd_count = 1;
    readable.fd_array[0] = Sock(socket);
    timeval none;
    none.tv_sec = 0;
    none.tv_usec = 0;
    if (::select(0, &readable, nullptr, nullptr, &none) != 1) return kSocketError;
    sockaddr_storage sender;
    std::memset(&sender, 0, sizeof sender);
    int senderLength = sizeof sender;
    const int n = ::recvfrom(Sock(socket), reinterpret_cast<char*>(buffer), length, 0,
                             reinterpret_cast<sockaddr*>(&sender), &senderLength);
    if (n == SOCKET_ERROR) return kSocketError;
    ToIpAddress(sender, from);
    return n;
}

void Win32Icmp::Interrupt() {
    interrupted_ = true;
    if (interruptEvent_ != nullptr) SetEvent(interruptEvent_);
}

int Win32Icmp::CloseSocket(uintptr_t socket) { return ::closesocket(Sock(socket)); }
