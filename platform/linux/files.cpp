// LinuxFiles: a stream handle is the FILE pointer itself.
#include "platform/linux/files.h"

#include <sys/stat.h>

#include <cstdio>

namespace {

FILE* AsFile(Handle stream) { return reinterpret_cast<FILE*>(stream); }

}  // namespace

// Other processes may read and write the file meanwhile: Linux locks nothing by default.
Handle LinuxFiles::OpenAppend(const char* path) {
    return reinterpret_cast<Handle>(std::fopen(path, "a"));
}

int64_t LinuxFiles::Tell(Handle stream) {
    if (stream == 0) return -1;
    return static_cast<int64_t>(ftello(AsFile(stream)));
}

int64_t LinuxFiles::FileSize(const char* path) {
    struct stat info = {};
    if (stat(path, &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
}

size_t LinuxFiles::Write(Handle stream, const char* data, size_t length) {
    if (stream == 0) return 0;
    return std::fwrite(data, 1, length, AsFile(stream));
}

void LinuxFiles::Flush(Handle stream) {
    if (stream != 0) std::fflush(AsFile(stream));
}

void LinuxFiles::Close(Handle stream) {
    if (stream != 0) std::fclose(AsFile(stream));
}

bool LinuxFiles::Remove(const char* path) { return std::remove(path) == 0; }

bool LinuxFiles::Rename(const char* from, const char* to) { return std::rename(from, to) == 0; }
