// LinuxFiles: a stream handle is the descriptor plus one, so that 0 stays "no stream".
#include "platform/linux/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace {

int Descriptor(Handle stream) { return stream == 0 ? -1 : static_cast<int>(stream - 1); }

// The Win32 code of an open's errno, as the Windows build would report it.
uint32_t Win32CodeOf(int error) {
    switch (error) {
    case ENOENT:
    case ENOTDIR: return 3;  // ERROR_PATH_NOT_FOUND
    case EACCES:
    case EPERM:
    case EROFS: return 5;  // ERROR_ACCESS_DENIED
    case ENOSPC:
    case EDQUOT: return 112;  // ERROR_DISK_FULL
    case ENAMETOOLONG: return 206;
    default: return 31;  // ERROR_GEN_FAILURE
    }
}

// What stands at the path itself, without following a link.
OpenRefusal RefusalOf(const struct stat& info) {
    if (S_ISLNK(info.st_mode)) return OpenRefusal::Link;
    if (S_ISDIR(info.st_mode)) return OpenRefusal::Directory;
    if (!S_ISREG(info.st_mode)) return OpenRefusal::NotPlainFile;
    if (info.st_nlink > 1) return OpenRefusal::HardLinked;
    return OpenRefusal::None;
}

// Cuts the last `written` bytes that this descriptor appended off the file; false when it cannot.
bool CutBack(int fd, off_t written) {
    const off_t end = lseek(fd, 0, SEEK_CUR);
    return end >= written && ftruncate(fd, end - written) == 0;
}

}  // namespace

// Other processes may read and write the file meanwhile: Linux locks nothing by default.
// O_NOFOLLOW refuses a symbolic link at the path, so whoever may write the directory cannot send
// the lines into another file; a second name (a hard link) would do the same, so a file with more
// than one is refused too. O_NONBLOCK keeps a FIFO put there from blocking the open, and anything
// but a regular file is closed again.
Handle LinuxFiles::OpenAppend(const char* path, OpenRefusal& refusal, uint32_t& error) {
    refusal = OpenRefusal::None;
    error = 0;
    const int fd =
        open(path, O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0644);
    if (fd < 0) {
        const int failure = errno;
        struct stat info = {};
        if (lstat(path, &info) == 0) refusal = RefusalOf(info);
        if (refusal == OpenRefusal::None || refusal == OpenRefusal::HardLinked) {
            refusal = OpenRefusal::Failed;
            error = Win32CodeOf(failure);
        }
        return 0;
    }
    struct stat info = {};
    if (fstat(fd, &info) != 0) {
        refusal = OpenRefusal::Failed;
        error = Win32CodeOf(errno);
    } else {
        refusal = RefusalOf(info);
    }
    if (refusal == OpenRefusal::None && fcntl(fd, F_SETFL, O_WRONLY | O_APPEND) != 0) {
        refusal = OpenRefusal::Failed;
        error = Win32CodeOf(errno);
    }
    if (refusal != OpenRefusal::None) {
        close(fd);
        return 0;
    }
    return static_cast<Handle>(fd) + 1;
}

int64_t LinuxFiles::Tell(Handle stream) {
    const int fd = Descriptor(stream);
    if (fd < 0) return -1;
    return static_cast<int64_t>(lseek(fd, 0, SEEK_CUR));
}

int64_t LinuxFiles::FileSize(const char* path) {
    struct stat info = {};
    if (stat(path, &info) != 0) return -1;
    return static_cast<int64_t>(info.st_size);
}

// The piece goes out in as few write(2) calls as the kernel allows. When one fails part way, what
// was written of it is cut off again from where the piece began (the descriptor's position after
// an append is the end of what it wrote), so the next piece starts on a clean end.
size_t LinuxFiles::Write(Handle stream, const char* data, size_t length) {
    const int fd = Descriptor(stream);
    if (fd < 0) return 0;
    size_t done = 0;
    while (done < length) {
        const ssize_t n = write(fd, data + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        done += static_cast<size_t>(n);
    }
    if (done == length) return length;
    if (done > 0) CutBack(fd, static_cast<off_t>(done));
    return 0;
}

// Each write goes straight to the file: nothing is held back to flush.
void LinuxFiles::Flush(Handle) {}

void LinuxFiles::Close(Handle stream) {
    const int fd = Descriptor(stream);
    if (fd >= 0) close(fd);
}

bool LinuxFiles::Remove(const char* path) { return std::remove(path) == 0; }

bool LinuxFiles::Rename(const char* from, const char* to) { return std::rename(from, to) == 0; }

bool LinuxFiles::WritableByOthers(const char* path) {
    struct stat info = {};
    if (stat(path, &info) != 0) return false;
    return (info.st_uid != 0 && (info.st_mode & S_IWUSR) != 0) ||
           (info.st_gid != 0 && (info.st_mode & S_IWGRP) != 0) || (info.st_mode & S_IWOTH) != 0;
}
