// Test tool for the Wine tests: `start_as --start "COMMAND LINE"` starts this executable again
// with the given text as its whole command line (so argv[0] and the arguments name whatever the
// test wants, while the image stays start_as.exe) and exits; started so, it sleeps for two
// minutes. `start_as --gives-command-line` exits with 0 when the system gives a process's
// command line to the native process query (information class 60), 1 when it does not.
#include <windows.h>

#include <cstring>

namespace {
bool GivesCommandLine() {
    using Query = LONG(WINAPI*)(HANDLE, int, void*, ULONG, ULONG*);
    FARPROC found = GetProcAddress(GetModuleHandleA("ntdll.dll"), "NtQueryInformationProcess");
    if (found == nullptr) return false;
    const auto query = reinterpret_cast<Query>(reinterpret_cast<void*>(found));
    alignas(8) unsigned char buffer[4096];
    ULONG needed = 0;
    return query(GetCurrentProcess(), 60, buffer, sizeof buffer, &needed) >= 0;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--gives-command-line") == 0)
        return GivesCommandLine() ? 0 : 1;
    if (argc != 3 || std::strcmp(argv[1], "--start") != 0) {
        Sleep(120000);
        return 0;
    }
    char self[MAX_PATH];
    if (GetModuleFileNameA(nullptr, self, sizeof self) == 0) return 1;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessA(self, argv[2], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &started))
        return static_cast<int>(GetLastError());
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return 0;
}
