// Win32LinkLayer: GetAdaptersAddresses tells the links (each unicast address with its on-link
// prefix), ResolveIpNetEntry2 or SendARP asks, one thread an address.
// iphlpapi.h brings in the network access protection types, one of which has the name of our
// own address type: theirs is renamed while the system's headers are read.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>
#define Ipv4Address SystemNapIpv4Address
#include <iphlpapi.h>
#undef Ipv4Address

#include "platform/win32/link_layer.h"

#include <cstring>
#include <vector>

namespace {

constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
// With the reservation flag at CreateThread this is the address space a thread sets aside, so a
// full batch of 128 threads reserves 8 MB.
constexpr SIZE_T kAskStack = 64 * 1024;
// FindLink walks only the unicast addresses, so the other lists are left out of the reply.
constexpr ULONG kAdapterFlags =
    GAA_FLAG_SKIP_ANYCAST | GAA_FLAG_SKIP_MULTICAST | GAA_FLAG_SKIP_DNS_SERVER;

using GetAdaptersFunction = ULONG(WINAPI*)(ULONG, ULONG, PVOID, PIP_ADAPTER_ADDRESSES, PULONG);
using ResolveFunction = DWORD(WINAPI*)(PMIB_IPNET_ROW2, const SOCKADDR_INET*);
using SendArpFunction = DWORD(WINAPI*)(IPAddr, IPAddr, PVOID, PULONG);
using GetIpNetTableFunction = DWORD(WINAPI*)(PMIB_IPNETTABLE, PULONG, BOOL);

// The iphlpapi calls, looked up once by name; each null where the system has none.
struct LinkCalls {
    // When null, FindLink finds no link and SendRequests marks each address NotOnLink.
    GetAdaptersFunction getAdapters = nullptr;
    // The preferred way, for both families; the two calls below serve only where it is null.
    ResolveFunction resolve = nullptr;
    SendArpFunction sendArp = nullptr;
    GetIpNetTableFunction getIpNetTable = nullptr;
};

// The signature is the caller's word: nothing checks that the named export matches Function.
template <typename Function>
Function Find(HMODULE module, const char* name) {
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// The static is filled once even when several threads come first together, and the library is not
// released, so the pointers stay good for threads that outlive a Win32LinkLayer.
const LinkCalls& Calls() {
    static const LinkCalls calls = [] {
        LinkCalls found;
        HMODULE library = ::LoadLibraryExA("iphlpapi.dll", nullptr, kSearchSystem32);
        if (library == nullptr) return found;
        found.getAdapters = Find<GetAdaptersFunction>(library, "GetAdaptersAddresses");
        found.resolve = Find<ResolveFunction>(library, "ResolveIpNetEntry2");
        found.sendArp = Find<SendArpFunction>(library, "SendARP");
        found.getIpNetTable = Find<GetIpNetTableFunction>(library, "GetIpNetTable");
        return found;
    }();
    return calls;
}

// fe80::/10: the mask keeps the top two bits of the second byte, so FE80 to FEBF match and FEC0
// does not.
bool IsLinkLocal6(const uint8_t* bytes) { return bytes[0] == 0xFE && (bytes[1] & 0xC0) == 0x80; }

// Whether the first `bits` bits of the two addresses agree.
bool SamePrefix(const uint8_t* a, const uint8_t* b, unsigned bits, int length) {
    for (int i = 0; i < length && bits > 0; ++i) {
        const unsigned take = bits >= 8 ? 8 : bits;
        const uint8_t mask = static_cast<uint8_t>(0xFF << (8 - take));
        if ((a[i] & mask) != (b[i] & mask)) return false;
        bits -= take;
    }
    return true;
}

// Gives the interface index through which the address is reached directly, or 0 for none. Adapters
// are taken in the system's order and the first match wins; one that is down or a loopback is
// passed over.
uint32_t FindLink(const IpAddress& address) {
    const LinkCalls& calls = Calls();
    if (calls.getAdapters == nullptr) return 0;
    const bool v4 = address.family == kAfInet;
    const int length = v4 ? 4 : 16;
    const bool linkLocal = !v4 && IsLinkLocal6(address.bytes);
    ULONG size = 16 * 1024;
    std::vector<unsigned char> buffer;
    ULONG result = ERROR_BUFFER_OVERFLOW;
    // A call that finds the buffer too small writes the needed size into `size`, which the next
    // round allocates. The list can grow between calls, hence more than one retry; after three the
    // address counts as having no link.
    for (int tries = 0; tries < 3 && result == ERROR_BUFFER_OVERFLOW; ++tries) {
        buffer.assign(size, 0);
        result = calls.getAdapters(v4 ? AF_INET : AF_INET6, kAdapterFlags, nullptr,
                                   reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data()), &size);
    }
    if (result != NO_ERROR) return 0;
    for (auto* a = reinterpret_cast<PIP_ADAPTER_ADDRESSES>(buffer.data()); a != nullptr;
         a = a->Next) {
        if (a->OperStatus != IfOperStatusUp || a->IfType == IF_TYPE_SOFTWARE_LOOPBACK) continue;
        // An adapter has separate indexes for IPv4 and IPv6, and the one returned must suit the
        // family that AskOne asks in.
        const uint32_t index = v4 ? a->IfIndex : a->Ipv6IfIndex;
        for (auto* u = a->FirstUnicastAddress; u != nullptr; u = u->Next) {
            const sockaddr* own = u->Address.lpSockaddr;
            if (own == nullptr || own->sa_family != (v4 ? AF_INET : AF_INET6)) continue;
            const uint8_t* bytes = v4 ? reinterpret_cast<const uint8_t*>(
                                            &reinterpret_cast<const sockaddr_in*>(own)->sin_addr)
                                      : reinterpret_cast<const uint8_t*>(
                                            &reinterpret_cast<const sockaddr_in6*>(own)->sin6_addr);
            // The same bytes mean that this machine holds the address itself, so there is no
            // neighbour to ask.
            if (std::memcmp(bytes, address.bytes, static_cast<size_t>(length)) == 0) return 0;
            // Every IPv6 link can carry the same link-local prefix, so comparing prefixes would
            // prove nothing: the scope id alone picks the adapter, and a scope of 0 picks none.
            if (linkLocal) {
                if (address.scope != 0 && address.scope == index) return index;
                continue;
            }
            if (SamePrefix(bytes, address.bytes, u->OnLinkPrefixLength, length)) return index;
        }
    }
    return 0;
}

// What one address's question gave, as its thread leaves it.
constexpr LONG kSilent = 0;
constexpr LONG kAnswered = 1;
constexpr LONG kCannotAsk = 2;

// The errors by which a resolution says that nobody answered; any other failure is a question
// that could not be asked.
LONG Unanswered(DWORD error) {
    return error == ERROR_BAD_NET_NAME || error == ERROR_GEN_FAILURE ||
                   error == ERROR_NETWORK_UNREACHABLE || error == ERROR_HOST_UNREACHABLE
               ? kSilent
               : kCannotAsk;
}

using DeleteIpNetEntryFunction = DWORD(WINAPI*)(PMIB_IPNETROW);

// SendARP answers from the ARP table when the address has a row there: a row is deleted first,
// so that only a fresh resolution answers. False when a row is there and stays.
bool ArpTableCleared(const LinkCalls& calls, const uint8_t* address, uint32_t link) {
    if (calls.getIpNetTable == nullptr) return false;
    ULONG size = 0;
    const DWORD sized = calls.getIpNetTable(nullptr, &size, FALSE);
    // An empty table has no row that could answer, so it counts as cleared.
    if (sized == ERROR_NO_DATA) return true;
    if (sized != ERROR_INSUFFICIENT_BUFFER) return false;
    // The spare 256 bytes hold ten more rows of 24 bytes, should the table grow between the two
    // calls; if it outgrows them, the second call fails and the address ends as kCannotAsk.
    std::vector<unsigned char> buffer(size + 256);
    size = static_cast<ULONG>(buffer.size());
    auto* table = reinterpret_cast<PMIB_IPNETTABLE>(buffer.data());
    if (calls.getIpNetTable(table, &size, FALSE) != NO_ERROR) return false;
    // Calls() has already loaded the library, so its handle is enough here. A missing
    // DeleteIpNetEntry matters only once a matching row turns up.
    static const auto deleteEntry = [] {
        HMODULE library = ::GetModuleHandleA("iphlpapi.dll");
        return library == nullptr ? nullptr
                                  : Find<DeleteIpNetEntryFunction>(library, "DeleteIpNetEntry");
    }();
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        MIB_IPNETROW& row = table->table[i];
        if (row.dwIndex != link || std::memcmp(&row.dwAddr, address, 4) != 0 ||
            row.dwType == MIB_IPNET_TYPE_INVALID)
            continue;
        if (deleteEntry == nullptr || deleteEntry(&row) != NO_ERROR) return false;
    }
    return true;
}

// One address's question: kAnswered for a fresh answer, kSilent for none, kCannotAsk.
LONG AskOne(const IpAddress& address, uint32_t link) {
    const LinkCalls& calls = Calls();
    if (calls.resolve != nullptr) {
        MIB_IPNET_ROW2 row;
        std::memset(&row, 0, sizeof row);
        // The zeroed row leaves InterfaceLuid at 0, which makes the system go by this index.
        row.InterfaceIndex = link;
        if (address.family == kAfInet) {
            row.Address.Ipv4.sin_family = AF_INET;
            std::memcpy(&row.Address.Ipv4.sin_addr, address.bytes, 4);
        } else {
            row.Address.Ipv6.sin6_family = AF_INET6;
            std::memcpy(&row.Address.Ipv6.sin6_addr, address.bytes, 16);
            row.Address.Ipv6.sin6_scope_id = address.scope;
        }
        const DWORD error = calls.resolve(&row, nullptr);
        if (error != NO_ERROR) return Unanswered(error);
        return row.PhysicalAddressLength > 0 ? kAnswered : kSilent;
    }
    if (address.family != kAfInet || calls.sendArp == nullptr) return kCannotAsk;
    if (!ArpTableCleared(calls, address.bytes, link)) return kCannotAsk;
    IPAddr destination;
    std::memcpy(&destination, address.bytes, 4);
    ULONG mac[2] = {};
    // Passed in as the room for the hardware address and handed back as the length received.
    ULONG length = 6;
    const DWORD error = calls.sendArp(destination, 0, mac, &length);
    if (error != NO_ERROR) return Unanswered(error);
    return length > 0 ? kAnswered : kSilent;
}

// Has to admit the same cases as AskOne, since SendRequests relies on it before it starts a
// thread.
bool CanAskFamily(uint16_t family) {
    const LinkCalls& calls = Calls();
    return calls.resolve != nullptr || (family == kAfInet && calls.sendArp != nullptr);
}

}  // namespace

// What an asking shares with its threads; freed by its last holder.
struct Win32LinkLayer::Asking {
    // Counts the Win32LinkLayer and each running thread. With three threads it reaches 4;
    // AwaitAnswers gives up one, and whichever holder brings it to 0 frees the block.
    LONG holders = 1;
    LONG remaining = 1;  // the threads still asking, and one while they are started
    HANDLE done = nullptr;
    int count = 0;
    // The 128 slots of these arrays are the cap that SendRequests puts on `count`; each thread
    // reads and writes only the slot of its own index.
    IpAddress addresses[128];
    uint32_t links[128] = {};
    LONG answered[128] = {};  // kSilent until its thread has an answer
};

namespace {

struct AskJob {
    Win32LinkLayer::Asking* asking;
    int index;
};

void ReleaseAsking(Win32LinkLayer::Asking* a) {
    if (InterlockedDecrement(&a->holders) != 0) return;
    if (a->done != nullptr) CloseHandle(a->done);
    delete a;
}

DWORD WINAPI AskThread(LPVOID argument) {
    auto* job = static_cast<AskJob*>(argument);
    Win32LinkLayer::Asking* a = job->asking;
    InterlockedExchange(&a->answered[job->index],
                        AskOne(a->addresses[job->index], a->links[job->index]));
    // The event is set before the hold is released, because the last release closes it.
    if (InterlockedDecrement(&a->remaining) == 0) SetEvent(a->done);
    ReleaseAsking(a);
    delete job;
    return 0;
}

}  // namespace

Win32LinkLayer::Win32LinkLayer() : interruptEvent_(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}

// Gives up the hold on a pending asking without waiting. Threads still running keep the Asking
// alive by their own holds and use neither this object nor its event.
Win32LinkLayer::~Win32LinkLayer() {
    LinkAnswer unused[128];
    if (asking_ != nullptr) AwaitAnswers(0, unused);
    if (interruptEvent_ != nullptr) CloseHandle(interruptEvent_);
}

uint32_t Win32LinkLayer::LinkOf(const IpAddress& address) {
    if (address.family != kAfInet && address.family != kAfInet6) return 0;
    return FindLink(address);
}

// Starts one thread for each address that can be asked and returns without waiting. The answers
// array goes on to AwaitAnswers, which looks again only at the entries marked Silent here. An
// asking still pending is dropped first.
void Win32LinkLayer::SendRequests(const IpAddress* addresses, int count, LinkAnswer* answers) {
    LinkAnswer unused[128];
    if (asking_ != nullptr) AwaitAnswers(0, unused);
    Asking* a = new Asking;
    a->done = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    a->count = count < 128 ? count : 128;
    for (int i = 0; i < count; ++i) {
        answers[i] = LinkAnswer::NotOnLink;
        // Addresses past the first 128 are not asked and stay NotOnLink.
        if (i >= a->count) continue;
        const uint32_t link = LinkOf(addresses[i]);
        if (link == 0) continue;
        answers[i] = LinkAnswer::CannotAsk;
        if (!CanAskFamily(addresses[i].family) || a->done == nullptr) continue;
        a->addresses[i] = addresses[i];
        a->links[i] = link;
        auto* job = new AskJob{a, i};
        // Both counts rise before the thread exists, since it may finish before CreateThread
        // returns; a failed start takes them back, and the starting 1 keeps either from reaching 0
        // meanwhile.
        InterlockedIncrement(&a->holders);
        InterlockedIncrement(&a->remaining);
        HANDLE thread = CreateThread(nullptr, kAskStack, AskThread, job,
                                     STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
        if (thread == nullptr) {
            InterlockedDecrement(&a->remaining);
            InterlockedDecrement(&a->holders);
            delete job;
            continue;
        }
        // Closing the handle does not end the thread; its end is followed through `remaining`
        // alone.
        CloseHandle(thread);
        answers[i] = LinkAnswer::Silent;
    }
    // Takes away the starting 1. Without it, a first thread done before the second was started
    // would set the event too early; when no thread was started, this line sets it.
    if (InterlockedDecrement(&a->remaining) == 0 && a->done != nullptr) SetEvent(a->done);
    asking_ = a;
}

// Waits until every thread is done, the time is up or Interrupt is called, and fills in what is
// known by then, even after a stop. An address without an answer stays Silent. The asking is used
// up: a second call leaves the answers alone. `asking_` changes hands without a lock, so this and
// SendRequests belong on one thread.
int Win32LinkLayer::AwaitAnswers(uint32_t milliseconds, LinkAnswer* answers) {
    Asking* a = asking_;
    asking_ = nullptr;
    if (a == nullptr) return interrupted_ ? kLinkAskInterrupted : 0;
    bool stopped = interrupted_;
    if (!stopped && a->done != nullptr) {
        HANDLE events[2] = {a->done, interruptEvent_};
        const DWORD woke =
            WaitForMultipleObjects(interruptEvent_ != nullptr ? 2 : 1, events, FALSE, milliseconds);
        // When both events are set the wait reports the first, so the flag is read as well.
        stopped = woke == WAIT_OBJECT_0 + 1 || interrupted_;
    }
    for (int i = 0; i < a->count; ++i) {
        if (answers[i] != LinkAnswer::Silent) continue;
        // Swapping kSilent for kSilent changes nothing; it is an atomic read, as a late thread may
        // be writing this slot.
        const LONG result = InterlockedCompareExchange(&a->answered[i], kSilent, kSilent);
        if (result == kAnswered) answers[i] = LinkAnswer::Answered;
        if (result == kCannotAsk) answers[i] = LinkAnswer::CannotAsk;
    }
    ReleaseAsking(a);
    return stopped ? kLinkAskInterrupted : 0;
}

bool Win32LinkLayer::CanAsk(uint16_t family) { return CanAskFamily(family); }

// May come from another thread during AwaitAnswers. The flag is set before the event, so a woken
// waiter sees it; the methods here clear neither, so later waits return kLinkAskInterrupted at
// once.
void Win32LinkLayer::Interrupt() {
    interrupted_ = true;
    if (interruptEvent_ != nullptr) SetEvent(interruptEvent_);
}
