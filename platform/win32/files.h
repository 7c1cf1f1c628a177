// Win32Files: the log's unbuffered streams, in text mode ("\n" is written as CR LF).
#pragma once

#include "platform/files.h"

class Win32Files : public Files {
public:
    Handle OpenAppend(const char* path, OpenRefusal& refusal, uint32_t& error) override;
    int64_t Tell(Handle stream) override;
    int64_t FileSize(const char* path) override;
    size_t Write(Handle stream, const char* data, size_t length) override;
    void Flush(Handle stream) override;
    void Close(Handle stream) override;
    bool Remove(const char* path) override;
    bool Rename(const char* from, const char* to) override;
    // An allow entry of the file's DACL that grants writing (or a DACL that lets everyone in) to
    // anyone but the system, the administrators, the installer service, or this process's own
    // user when that user is an administrator.
    bool WritableByOthers(const char* path) override;
    // The new file is made by GetTempFileNameA beside `path` (a hidden ".tmp" file), written in
    // binary, flushed with FlushFileBuffers and moved over `path` by MoveFileExA.
    uint32_t ReplaceWhole(const char* path, const char* data, size_t length) override;
    // A file made in the directory with FILE_FLAG_DELETE_ON_CLOSE, closed at once.
    uint32_t CanCreateIn(const char* directory) override;
};
