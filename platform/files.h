// Files: the append streams the log needs (fopen "at" with sharing, _ftelli64, fwrite, fflush,
// fclose, remove, rename). On Windows the stream is in text mode, so "\n" is written as CR LF.
// Beside them, a whole file replaced in one step (the metrics file that an exporter reads).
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

    // Replace the file at `path` with one that holds the `length` bytes as they are (no line end
    // is translated): they are written to a new file in the same directory, forced to the disk
    // (FlushFileBuffers), and that file is moved over `path` in one step (MoveFileEx with
    // MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH), so that a reader finds the old file
    // or the new one, whole, and never a part. The new file may be read by everyone and written
    // by its owner only (Linux: 0644; Windows: the directory's inherited access). The new file's
    // name until the move is hidden and does not end as `path` does. Returns 0, or the Win32
    // code of the step that failed (3: no such directory, 5: access denied, 112: disk full),
    // with the file at `path` as it was and no new file left behind.
    virtual uint32_t ReplaceWhole(const char* path, const char* data, size_t length) = 0;
    // Whether this process may make a file in `directory`, found by making one that nobody sees
    // and nothing keeps: 0; 3 when the directory does not exist or is no directory; 5 when it may
    // not be written (a read-only file system included); another Win32 code for other failures.
    virtual uint32_t CanCreateIn(const char* directory) = 0;
};
