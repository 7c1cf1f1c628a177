// Test tool for the Wine tests: paths that may hold any character, whatever the code pages of the
// Unix side and of the prefix, read in UTF-8 from the first line of FILE (a Windows path).
//   wide_path make FILE SOURCE...  makes the folder FILE names and copies each SOURCE file into it
//   wide_path run FILE [ARGUMENT...]  starts the program FILE names, with the arguments, on this
//       process's standard streams; waits for it, then writes "wide_path: exit N" with its whole
//       exit code as the last line of standard error (Wine hands only its low byte to the Unix
//       side) and exits with it (255 when it could not start it).
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

namespace {
std::wstring Wide(const std::string& text) {
    std::wstring wide(text.size() + 1, L'\0');
    const int length = MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                           wide.data(), static_cast<int>(wide.size()));
    wide.resize(length > 0 ? static_cast<size_t>(length) : 0);
    return wide;
}

bool ReadPath(const char* file, std::wstring& path) {
    std::FILE* stream = std::fopen(file, "rb");
    if (stream == nullptr) return false;
    std::string text;
    for (int c = std::fgetc(stream); c != EOF && c != '\n' && c != '\r'; c = std::fgetc(stream))
        text += static_cast<char>(c);
    std::fclose(stream);
    path = Wide(text);
    return !path.empty();
}

int Fail(const char* what) {
    std::fprintf(stderr, "wide_path: %s: error %lu\n", what,
                 static_cast<unsigned long>(GetLastError()));
    return 255;
}

int Make(const std::wstring& folder, int count, char** sources) {
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return Fail("cannot make the folder");
    for (int i = 0; i < count; ++i) {
        const std::wstring source = Wide(sources[i]);
        const size_t slash = source.find_last_of(L'\\');
        const std::wstring target = folder + L"\\" + source.substr(slash + 1);
        if (!CopyFileW(source.c_str(), target.c_str(), FALSE)) return Fail("cannot copy");
    }
    return 0;
}

int Run(const std::wstring& image, int count, char** arguments) {
    std::wstring commandLine = L"\"" + image + L"\"";
    for (int i = 0; i < count; ++i) commandLine += L" " + Wide(arguments[i]);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(image.c_str(), commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                        nullptr, &startup, &started))
        return Fail("cannot start it");
    WaitForSingleObject(started.hProcess, INFINITE);
    DWORD code = 255;
    GetExitCodeProcess(started.hProcess, &code);
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    std::fprintf(stderr, "wide_path: exit %lu\n", static_cast<unsigned long>(code));
    return static_cast<int>(code);
}
}  // namespace

int main(int argc, char** argv) {
    std::wstring path;
    if (argc < 3 || !ReadPath(argv[2], path)) return 255;
    if (std::strcmp(argv[1], "make") == 0) return Make(path, argc - 3, argv + 3);
    if (std::strcmp(argv[1], "run") == 0) return Run(path, argc - 3, argv + 3);
    return 255;
}
