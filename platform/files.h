// Files: the append streams the log needs (fopen "at" with sharing, _ftelli64, fwrite, fflush,
// fclose, remove, rename). On Windows the stream is in text mode, so "\n" is written as CR LF.
#pragma once

#include "platform/types.h"

// Why OpenAppend gave no stream.
enum class OpenRefusal : uint32_t {
    None,          // opened
    Link,          // a symbolic link (Windows: a reparse point) at the path itself
    Directory,     // a directory
    NotPlainFile,  // a FIFO, a socket or a device
    HardLinked,    // a file with more than one name: its lines would land in another file too
    Failed,        // the open failed; its Win32 error code says why
};

class Files {
public:
    virtual ~Files() = default;
    // Open `path` for appending, creating it when missing; other processes may read and write it
    // meanwhile. Only a plain file with one name is opened, and never through a symbolic link
    // (Windows: a reparse point) at `path`. Returns a stream handle; 0 on failure or refusal,
    // with `refusal` saying why and `error` the Win32 error code of a failed open (else 0).
    virtual Handle OpenAppend(const char* path, OpenRefusal& refusal, uint32_t& error) = 0;
    // The stream's current position, -1 when it cannot be read.
    virtual int64_t Tell(Handle stream) = 0;
    // The size of the file at `path` in bytes, -1 when it cannot be read.
    virtual int64_t FileSize(const char* path) = 0;
    // Write the `length` bytes as one piece, at the end of the file: all of them, returning
    // `length`, or none, returning 0. A write that fails part way (a full disk) is cut back off
    // the file, so that the file never keeps a part of it.
    virtual size_t Write(Handle stream, const char* data, size_t length) = 0;
    virtual void Flush(Handle stream) = 0;
    virtual void Close(Handle stream) = 0;
    // Delete a file; true on success.
    virtual bool Remove(const char* path) = 0;
    // True when someone other than root (Windows: other than the administrators and the system)
    // may write the file or directory at `path`; false when only they may, or it cannot be read.
    virtual bool WritableByOthers(const char* path) = 0;
    // Move a file to another name, replacing any file of that name in one step (MoveFileEx with
    // MOVEFILE_REPLACE_EXISTING); true on success. On failure both files stay as they were.
    virtual bool Rename(const char* from, const char* to) = 0;
};
