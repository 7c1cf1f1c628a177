// Win32LoadCounters: GetIfTable2 and GetSystemTimes.
#include "platform/win32/load_counters.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <windows.h>

#include <iphlpapi.h>
#include <netioapi.h>

namespace {

constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
constexpr ULONG kSoftwareLoopback = 24;        // IF_TYPE_SOFTWARE_LOOPBACK

using GetIfTable2Function = DWORD(WINAPI*)(MIB_IF_TABLE2**);
using FreeMibTableFunction = void(WINAPI*)(void*);

struct IfTableCalls {
    GetIfTable2Function get = nullptr;
    FreeMibTableFunction free = nullptr;
};

// The lookup runs once, on the first call, and its result is kept for the process's life, nulls
// included; the library is never unloaded, so the pointers stay valid.
const IfTableCalls& IfTable() {
    static const IfTableCalls calls = [] {
        IfTableCalls found;
        HMODULE library = ::LoadLibraryExA("iphlpapi.dll", nullptr, kSearchSystem32);
        // A system that does not know the search flag refuses the first load; this one uses the
        // default search order.
        if (library == nullptr) library = ::LoadLibraryA("iphlpapi.dll");
        if (library == nullptr) return found;
        found.get = reinterpret_cast<GetIfTable2Function>(
            reinterpret_cast<void*>(::GetProcAddress(library, "GetIfTable2")));
        found.free = reinterpret_cast<FreeMibTableFunction>(
            reinterpret_cast<void*>(::GetProcAddress(library, "FreeMibTable")));
        return found;
    }();
    return calls;
}

uint64_t Ticks(const FILETIME& time) {
    // Widened before the shift, since shifting 32 bits by 32 is undefined; high 1 and low 5 give
    // 4294967301.
    return (uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime;
}

}  // namespace

bool Win32LoadCounters::ReadInterfaces(InterfaceBytes* out, uint32_t capacity, uint32_t& count) {
    count = 0;
    const IfTableCalls& calls = IfTable();
    // Without the free function, each reading would leak its table.
    if (calls.get == nullptr || calls.free == nullptr) {
        lastError_ = ERROR_PROC_NOT_FOUND;
        return false;
    }
    MIB_IF_TABLE2* table = nullptr;
    const DWORD error = calls.get(&table);
    if (error != NO_ERROR || table == nullptr) {
        lastError_ = error != NO_ERROR ? error : ERROR_INVALID_DATA;
        return false;
    }
    // `count` advances only for rows kept, so `out` has no gaps; rows beyond `capacity` are
    // dropped and the reading still succeeds.
    for (ULONG i = 0; i < table->NumEntries && count < capacity; ++i) {
        const MIB_IF_ROW2& row = table->Table[i];
        if (row.Type == kSoftwareLoopback) continue;
        out[count].index = row.InterfaceIndex;
        out[count].bytes = row.InOctets + row.OutOctets;
        ++count;
    }
    calls.free(table);
    return true;
}

bool Win32LoadCounters::ReadProcessorTimes(ProcessorTimes& times) {
    FILETIME idle{}, kernel{}, user{};
    if (!::GetSystemTimes(&idle, &kernel, &user)) {
        lastError_ = ::GetLastError();
        return false;
    }
    times.total = Ticks(kernel) + Ticks(user);
    // Kernel 70 (idle 50 included) and user 30 give total 100, busy 50.
    times.busy = times.total - Ticks(idle);
    return true;
}

// Milliseconds since system start; 64 bits avoid the 32-bit counter's wrap after 49.7 days.
uint64_t Win32LoadCounters::RealMs() { return ::GetTickCount64(); }
