// LinuxFiles: a stream handle is the FILE pointer itself.
#include "platform/linux/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

FILE* AsFile(Handle stream) { return reinterpret_cast<FILE*>(stream); }

}  // namespace

// Other processes may read and write the file meanwhile: Linux locks nothing by default.
// O_NOFOLLOW refuses a symbolic link at the path, so whoever may write the directory cannot send
// the lines into another file; O_NONBLOCK keeps a FIFO put there from blocking the open, and
// anything but a regular file is closed again.
Handle LinuxFiles::OpenAppend(const char* path) {
    const int fd =
        open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) return 0;
    struct stat info = {};
    if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        fcntl(fd, F_SETFL, O_WRONLY | O_APPEND) != 0) {
        close(fd);
        return 0;
    }
    FILE* file = fdopen(fd, "a");
    if (file == nullptr) close(fd);
    return reinterpret_cast<Handle>(file);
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

bool LinuxFiles::WritableByOthers(const char* path) {
    struct stat info = {};
    if (stat(path, &info) != 0) return false;
    return (info.st_uid != 0 && (info.st_mode & S_IWUSR) != 0) ||
           (info.st_gid != 0 && (info.st_mode & S_IWGRP) != 0) || (info.st_mode & S_IWOTH) != 0;
}
