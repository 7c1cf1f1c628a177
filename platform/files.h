// Files: the buffered streams the log needs (fopen "at" with sharing, _ftelli64, fwrite, fflush,
// fclose, remove, rename). On Windows the stream is in text mode, so "\n" is written as CR LF.
#pragma once

#include "platform/types.h"

class Files {
public:
    virtual ~Files() = default;
    // Open `path` for appending, creating it when missing; other processes may read and write it
    // meanwhile. Returns a stream handle, 0 on failure.
    virtual Handle OpenAppend(const char* path) = 0;
    // The stream's current position, -1 when it cannot be read.
    virtual int64_t Tell(Handle stream) = 0;
    // The size of the file at `path` in bytes, -1 when it cannot be read.
    virtual int64_t FileSize(const char* path) = 0;
    // Write `length` bytes; returns the number written.
    virtual size_t Write(Handle stream, const char* data, size_t length) = 0;
    virtual void Flush(Handle stream) = 0;
    virtual void Close(Handle stream) = 0;
    // Delete a file; true on success.
    virtual bool Remove(const char* path) = 0;
    // Move a file to another name; true on success.
    virtual bool Rename(const char* from, const char* to) = 0;
};
