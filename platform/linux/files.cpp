// LinuxFiles: a stream handle is the descriptor plus one, so that 0 stays "no stream".
#include "platform/linux/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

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

namespace {

// The directory of `path` ("." for a bare name) and its file name.
std::string DirectoryPart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string NamePart(const std::string& path) {
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Every byte to the descriptor; false on the first failure, with errno set.
bool WriteAll(int fd, const char* data, size_t length) {
    size_t done = 0;
    while (done < length) {
        const ssize_t n = write(fd, data + done, length - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = ENOSPC;
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return true;
}

// A failed step's Win32 code; the new file goes again. A file beyond the size limit is a full
// disk to the caller, as Windows would say.
uint32_t Abandon(int fd, const std::string& temp, int failure) {
    if (fd >= 0) close(fd);
    unlink(temp.c_str());
    return Win32CodeOf(failure == EFBIG ? ENOSPC : failure);
}

}  // namespace

uint32_t LinuxFiles::ReplaceWhole(const char* path, const char* data, size_t length) {
    const std::string target = path;
    const std::string directory = DirectoryPart(target);
    std::string temp = directory + "/." + NamePart(target) + ".XXXXXX";
    const int fd = mkostemp(temp.data(), O_CLOEXEC);
    if (fd < 0) return Win32CodeOf(errno);
    if (fchmod(fd, 0644) != 0 || !WriteAll(fd, data, length) || fsync(fd) != 0)
        return Abandon(fd, temp, errno);
    if (close(fd) != 0) return Abandon(-1, temp, errno);
    if (rename(temp.c_str(), path) != 0) return Abandon(-1, temp, errno);
    // The rename itself lasts through a power cut only once the directory is on the disk; the
    // file is whole either way, so a failure here is not the caller's to hear of.
    const int dir = open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        fsync(dir);
        close(dir);
    }
    return 0;
}

uint32_t LinuxFiles::CanCreateIn(const char* directory) {
    struct stat info = {};
    if (stat(directory, &info) != 0) return Win32CodeOf(errno);
    if (!S_ISDIR(info.st_mode)) return 3;  // ERROR_PATH_NOT_FOUND, as Windows says of a file
    const int fd = open(directory, O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
        close(fd);
        return 0;
    }
    // A file system without unnamed files: the permission alone tells.
    if (errno == EOPNOTSUPP || errno == EISDIR)
        return access(directory, W_OK | X_OK) == 0 ? 0 : Win32CodeOf(errno);
    return Win32CodeOf(errno);
}
