// A stand-in planted as atl.dll beside the executable by the Wine tests: loading it leaves a mark
// file beside it, naming the process that loaded it. It exports nothing.
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH) return TRUE;
    char path[MAX_PATH];
    DWORD length = GetModuleFileNameA(instance, path, MAX_PATH);
    while (length > 0 && path[length - 1] != '\\') --length;
    const char markName[] = "atl-loaded.mark";
    if (length + sizeof markName > MAX_PATH) return TRUE;
    for (size_t i = 0; i < sizeof markName; ++i) path[length + i] = markName[i];
    HANDLE mark = CreateFileA(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (mark == INVALID_HANDLE_VALUE) return TRUE;
    char process[MAX_PATH];
    const DWORD processLength = GetModuleFileNameA(nullptr, process, MAX_PATH - 2);
    process[processLength] = '\r';
    process[processLength + 1] = '\n';
    DWORD written = 0;
    WriteFile(mark, process, processLength + 2, &written, nullptr);
    CloseHandle(mark);
    return TRUE;
}
