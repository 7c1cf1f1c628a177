// Test tool for the Wine tests: prints a registry value exactly as RegQueryValueExA returns it,
// its type and then every data byte in hex (the terminating NUL of a string included), so that a
// test can compare the ANSI bytes. Usage: reg_bytes HKCR|HKLM SUBKEY VALUE ("" for the default).
// Exits with the registry's error code when the key or value cannot be read.
#include <windows.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fputs("usage: reg_bytes HKCR|HKLM SUBKEY VALUE\n", stderr);
        return 87;
    }
    HKEY root = std::strcmp(argv[1], "HKCR") == 0 ? HKEY_CLASSES_ROOT : HKEY_LOCAL_MACHINE;
    HKEY key = nullptr;
    LONG result = RegOpenKeyExA(root, argv[2], 0, KEY_READ, &key);
    if (result != ERROR_SUCCESS) return static_cast<int>(result);
    BYTE data[1024];
    DWORD type = 0;
    DWORD size = sizeof data;
    const char* name = argv[3][0] == '\0' ? nullptr : argv[3];
    result = RegQueryValueExA(key, name, nullptr, &type, data, &size);
    RegCloseKey(key);
    if (result != ERROR_SUCCESS) return static_cast<int>(result);
    std::printf("%lu", static_cast<unsigned long>(type));
    for (DWORD i = 0; i < size; i++) std::printf(" %02x", data[i]);
    std::printf("\n");
    return 0;
}
