// LinuxFiles: files opened for appending as plain descriptors (a handle is the descriptor plus
// one), each line one write(2), their position (lseek), the file's size (stat), remove and
// rename; a whole file replaced through a hidden new file and rename(2). Linux writes "\n" as
// it is.
#pragma once

#include "platform/files.h"

class LinuxFiles : public Files {
public:
    Handle OpenAppend(const char* path, OpenRefusal& refusal, uint32_t& error) override;
    int64_t Tell(Handle stream) override;
    int64_t FileSize(const char* path) override;
    size_t Write(Handle stream, const char* data, size_t length) override;
    void Flush(Handle stream) override;
    void Close(Handle stream) override;
    bool Remove(const char* path) override;
    bool Rename(const char* from, const char* to) override;
    // The owner when it is not root, the group when it is not root's, or anyone, with write
    // permission.
    bool WritableByOthers(const char* path) override;
    // The new file is made by mkstemp(3) as ".NAME.XXXXXX" beside `path`, set to 0644, written,
    // fsync(2)ed, renamed over `path`, and the directory fsync(2)ed so the rename lasts too.
    uint32_t ReplaceWhole(const char* path, const char* data, size_t length) override;
    // An unnamed file (O_TMPFILE) in the directory, closed at once.
    uint32_t CanCreateIn(const char* directory) override;
};
