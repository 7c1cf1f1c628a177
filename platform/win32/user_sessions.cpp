// Win32UserSessions: the calls of wtsapi32.dll, looked up once, and the WTSINFOA record each
// session answers with, declared here as the call lays it out.
#include "platform/win32/user_sessions.h"

#include <cstdio>
#include <cstring>

#include "platform/win32/windows_api.h"

namespace {

constexpr DWORD kSearchSystem32 = 0x00000800;  // LOAD_LIBRARY_SEARCH_SYSTEM32
constexpr int kWtsSessionInfo = 24;            // WTS_INFO_CLASS WTSSessionInfo
constexpr int64_t kTicksPerSecond = 10000000;  // FILETIME counts 100 ns

// WTS_SESSION_INFOA.
struct SessionEntry {
    DWORD sessionId;
    char* winStationName;
    int state;
};

// WTSINFOA.
struct SessionInfo {
    int state;
    DWORD sessionId;
    DWORD counters[6];
    char winStationName[32];
    char domain[17];
    char userName[21];
    // The fields above take 102 bytes, so the compiler pads to offset 104 for the first 64-bit
    // time; a changed type or array length above shifts the times and the names away from where
    // the system writes them.
    int64_t connectTime;
    int64_t disconnectTime;
    int64_t lastInputTime;
    int64_t logonTime;
    int64_t currentTime;
};

using Enumerate = BOOL(WINAPI*)(HANDLE, DWORD, DWORD, SessionEntry**, DWORD*);
using Query = BOOL(WINAPI*)(HANDLE, DWORD, int, char**, DWORD*);
using Free = void(WINAPI*)(void*);

struct WtsCalls {
    Enumerate enumerate = nullptr;
    Query query = nullptr;
    Free free = nullptr;
    // One missing call makes all three unusable: what enumerate and query allocate can only be
    // given back through free.
    bool Found() const { return enumerate != nullptr && query != nullptr && free != nullptr; }
};

template <typename Function>
Function Lookup(HMODULE module, const char* name) {
    // A missing export comes back as null and is passed on, for Found() to notice.
    return reinterpret_cast<Function>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
}

// The calls, from wtsapi32.dll of the system directory only (a file planted beside the service
// would run with its rights).
const WtsCalls& Calls() {
    // Initialised once, even with several threads asking; a failed load is remembered too and not
    // tried again. The library is never freed, so the pointers stay valid.
    static const WtsCalls calls = [] {
        WtsCalls found;
        HMODULE library = ::LoadLibraryExA("wtsapi32.dll", nullptr, kSearchSystem32);
        // A Windows that does not know the search flag refuses it with this error; only then is
        // the full path built by hand.
        if (library == nullptr && ::GetLastError() == ERROR_INVALID_PARAMETER) {
            char path[MAX_PATH];
            const UINT length = ::GetSystemDirectoryA(path, MAX_PATH);
            // The 14 bytes are the backslash, the 12 characters of the name and the terminator. A
            // directory of 19 characters puts the terminator at index 32.
            if (length != 0 && length + 14 < MAX_PATH) {
                std::memcpy(path + length, "\\wtsapi32.dll", 14);
                library = ::LoadLibraryExA(path, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
            }
        }
        if (library == nullptr) return found;
        found.enumerate = Lookup<Enumerate>(library, "WTSEnumerateSessionsA");
        found.query = Lookup<Query>(library, "WTSQuerySessionInformationA");
        found.free = Lookup<Free>(library, "WTSFreeMemory");
        return found;
    }();
    return calls;
}

// The session's record into `session`; false when it has no user. A record that cannot be
// had leaves the session's idleness not known.
bool ReadSession(const WtsCalls& calls, const SessionEntry& entry, UserSession& session) {
    std::snprintf(session.id, sizeof session.id, "%lu",
                  static_cast<unsigned long>(entry.sessionId));
    std::snprintf(session.where, sizeof session.where, "%s",
                  entry.winStationName != nullptr ? entry.winStationName : "");
    char* buffer = nullptr;
    DWORD bytes = 0;
    if (!calls.query(nullptr, entry.sessionId, kWtsSessionInfo, &buffer, &bytes) ||
        buffer == nullptr) {
        // Still reported, with only id and where filled in, so a failed query does not hide a
        // session that may be in use.
        return true;
    }
    SessionInfo info;
    std::memset(&info, 0, sizeof info);
    // A record shorter than the struct leaves the remaining fields zero, which reads below as no
    // user or no times; a longer one is cut.
    std::memcpy(&info, buffer, bytes < sizeof info ? bytes : sizeof info);
    calls.free(buffer);
    info.userName[sizeof info.userName - 1] = '\0';
    if (info.userName[0] == '\0') return false;
    info.domain[sizeof info.domain - 1] = '\0';
    std::snprintf(session.user, sizeof session.user, "%s", info.userName);
    if (info.lastInputTime == 0 || info.currentTime == 0) return true;
    // An input time at or after the current time counts as 0 seconds idle. A difference of
    // 900000000 ticks gives 90 seconds.
    const int64_t idle = info.currentTime > info.lastInputTime
                             ? (info.currentTime - info.lastInputTime) / kTicksPerSecond
                             : 0;
    session.idleKnown = true;
    // Capped, since a plain cast would wrap a huge idle time to a small one.
    session.idleSeconds = idle > 0xFFFFFFFFll ? 0xFFFFFFFFu : static_cast<uint32_t>(idle);
    return true;
}

}  // namespace

// Returns 0 also when the visitor ends the walk early; otherwise the error code of what failed.
uint32_t Win32UserSessions::VisitSessions(SessionVisitor& visitor) {
    const WtsCalls& calls = Calls();
    if (!calls.Found()) return kErrorFileNotFound;
    SessionEntry* entries = nullptr;
    DWORD count = 0;
    if (!calls.enumerate(nullptr, 0, 1, &entries, &count)) return ::GetLastError();
    for (DWORD i = 0; i < count; ++i) {
        UserSession session;
        // A session without a user is skipped without asking the visitor; a false from Visit
        // leaves the loop, not the function, so the list is still freed.
        if (ReadSession(calls, entries[i], session) && !visitor.Visit(session)) break;
    }
    calls.free(entries);
    return 0;
}

// Tells only that the calls exist, loading the library if need be; enumerating can still fail.
bool Win32UserSessions::CanAsk() { return Calls().Found(); }
