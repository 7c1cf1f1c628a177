// Test tool for the Wine tests: `named_objects PREFIX` lists the objects of the global namespace
// (\BaseNamedObjects) whose names begin with PREFIX, one a line: the name, its type, and for a
// mutex the access list of its security descriptor in SDDL ("-" when it cannot be read).
#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <cstdio>
#include <cwchar>

namespace {
// These structures are passed to ntdll, so the order and types of their fields must stay as they
// are. Both lengths count bytes, not characters, and the text need not end in a zero.
struct UnicodeText {
    USHORT length;
    USHORT maximumLength;
    PWSTR buffer;
};
struct ObjectAttributes {
    ULONG length;
    HANDLE rootDirectory;
    UnicodeText* objectName;
    ULONG attributes;
    PVOID securityDescriptor;
    PVOID securityQualityOfService;
};
// What a query writes at the start of the buffer. The texts it points to lie in that same buffer,
// so they hold only until the next query.
struct DirectoryEntry {
    UnicodeText name;
    UnicodeText type;
};
using OpenDirectory = LONG(WINAPI*)(HANDLE*, ACCESS_MASK, ObjectAttributes*);
using QueryDirectory = LONG(WINAPI*)(HANDLE, PVOID, ULONG, BOOLEAN, BOOLEAN, ULONG*, ULONG*);

// Gives null when ntdll has no export of that name; main checks for this before calling.
template <typename Function>
Function Lookup(const char* name) {
    return reinterpret_cast<Function>(
        reinterpret_cast<void*>(GetProcAddress(GetModuleHandleA("ntdll.dll"), name)));
}

// Prints a leading space, as it continues the line begun in main. A failure at any of the three
// steps prints "-" instead.
void PrintAccessList(const wchar_t* name) {
    wchar_t global[512];
    std::swprintf(global, 512, L"Global\\%ls", name);
    // READ_CONTROL is enough to read the access list.
    HANDLE mutex = OpenMutexW(READ_CONTROL, FALSE, global);
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    char* text = nullptr;
    if (mutex != nullptr &&
        GetSecurityInfo(mutex, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                        nullptr, nullptr, &descriptor) == ERROR_SUCCESS &&
        ConvertSecurityDescriptorToStringSecurityDescriptorA(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        std::printf(" %s", text);
    } else {
        std::printf(" -");
    }
    // Both blocks were allocated by the system calls and belong to the caller. Each is tested on
    // its own, since a later step may fail after an earlier one succeeded.
    if (text != nullptr) LocalFree(text);
    if (descriptor != nullptr) LocalFree(descriptor);
    if (mutex != nullptr) CloseHandle(mutex);
}
}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    wchar_t prefix[256];
    MultiByteToWideChar(CP_ACP, 0, argv[1], -1, prefix, 256);
    const auto open = Lookup<OpenDirectory>("NtOpenDirectoryObject");
    const auto query = Lookup<QueryDirectory>("NtQueryDirectoryObject");
    if (open == nullptr || query == nullptr) return 2;
    // An array, not a pointer, so that sizeof gives its bytes: 34 without the closing zero and 36
    // with it.
    wchar_t path[] = L"\\BaseNamedObjects";
    UnicodeText name = {static_cast<USHORT>(sizeof path - sizeof(wchar_t)),
                        static_cast<USHORT>(sizeof path), path};
    ObjectAttributes attributes = {sizeof attributes, nullptr, &name, 0x40, nullptr, nullptr};
    HANDLE directory = nullptr;
    if (open(&directory, 0x0001, &attributes) < 0) return 2;  // DIRECTORY_QUERY
    // Aligned because the buffer is read as a DirectoryEntry, which holds pointers.
    alignas(8) unsigned char buffer[4096];
    ULONG context = 0;
    ULONG returned = 0;
    // Fetches one entry a call. The scan restarts only while context is 0, on the first call;
    // afterwards context carries the position. A negative status, as after the last entry, ends
    // the loop.
    while (query(directory, buffer, sizeof buffer, TRUE, context == 0, &context, &returned) >= 0) {
        const auto* entry = reinterpret_cast<const DirectoryEntry*>(buffer);
        const size_t length = entry->name.length / sizeof(wchar_t);
        const size_t prefixLength = std::wcslen(prefix);
        // The length is compared first, so a name shorter than the prefix is never read past its
        // end.
        if (length < prefixLength || std::wcsncmp(entry->name.buffer, prefix, prefixLength) != 0)
            continue;
        wchar_t own[256] = {};
        // The copy stops at 255 characters, so the last zero of the cleared array still ends the
        // text.
        std::wcsncpy(own, entry->name.buffer, length < 255 ? length : 255);
        wchar_t type[64] = {};
        const size_t typeLength = entry->type.length / sizeof(wchar_t);
        std::wcsncpy(type, entry->type.buffer, typeLength < 63 ? typeLength : 63);
        std::printf("%ls %ls", own, type);
        // Mutant is the system's own type name for a mutex.
        if (std::wcscmp(type, L"Mutant") == 0) PrintAccessList(own);
        std::printf("\n");
    }
    CloseHandle(directory);
    return 0;
}
