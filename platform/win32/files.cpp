// Win32Files: the C runtime's streams; the log is opened "at" with reading and writing shared.
#include "platform/win32/files.h"

#include "platform/win32/windows_api.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include <cstdio>

namespace {
FILE* Stream(Handle stream) { return reinterpret_cast<FILE*>(stream); }
}  // namespace

// The file is opened with FILE_FLAG_OPEN_REPARSE_POINT, so a symbolic link or junction at the
// path is opened itself rather than followed; it, a directory or a device is then refused, and
// only a plain disk file becomes the text-mode append stream. Reading, writing and deleting stay
// shared with other processes.
Handle Win32Files::OpenAppend(const char* path) {
    HANDLE file = ::CreateFileA(path, FILE_APPEND_DATA | FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT,
                                nullptr);
    if (file == INVALID_HANDLE_VALUE) return 0;
    BY_HANDLE_FILE_INFORMATION info = {};
    const DWORD refused = FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY |
                          FILE_ATTRIBUTE_DEVICE;
    if (::GetFileType(file) != FILE_TYPE_DISK || !::GetFileInformationByHandle(file, &info) ||
        (info.dwFileAttributes & refused) != 0) {
        ::CloseHandle(file);
        return 0;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file), _O_APPEND | _O_TEXT | _O_WRONLY);
    if (fd < 0) {
        ::CloseHandle(file);
        return 0;
    }
    FILE* stream = _fdopen(fd, "at");
    if (stream == nullptr) _close(fd);  // closes the file handle too
    return reinterpret_cast<Handle>(stream);
}

int64_t Win32Files::Tell(Handle stream) { return _ftelli64(Stream(stream)); }

int64_t Win32Files::FileSize(const char* path) {
    struct _stati64 info;
    if (_stati64(path, &info) != 0) return -1;
    return info.st_size;
}

size_t Win32Files::Write(Handle stream, const char* data, size_t length) {
    return std::fwrite(data, 1, length, Stream(stream));
}

void Win32Files::Flush(Handle stream) { std::fflush(Stream(stream)); }

void Win32Files::Close(Handle stream) { std::fclose(Stream(stream)); }

bool Win32Files::Remove(const char* path) { return std::remove(path) == 0; }

bool Win32Files::Rename(const char* from, const char* to) {
    return ::MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != FALSE;
}
