// Win32Files: the C runtime's streams; the log is opened "at" with reading and writing shared.
#include "platform/win32/files.h"

#include <share.h>
#include <sys/stat.h>

#include <cstdio>

namespace {
FILE* Stream(Handle stream) { return reinterpret_cast<FILE*>(stream); }
}  // namespace

Handle Win32Files::OpenAppend(const char* path) {
    return reinterpret_cast<Handle>(_fsopen(path, "at", _SH_DENYNO));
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

bool Win32Files::Rename(const char* from, const char* to) { return std::rename(from, to) == 0; }
