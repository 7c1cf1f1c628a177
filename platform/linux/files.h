// LinuxFiles: The Linux implementation. PLACEHOLDER: every call answers as if nothing were there.
#pragma once

#include "platform/files.h"

class LinuxFiles : public Files {
public:
    Handle OpenAppend(const char*) override { return 0; }
    int64_t Tell(Handle) override { return 0; }
    int64_t FileSize(const char*) override { return 0; }
    size_t Write(Handle, const char*, size_t) override { return 0; }
    void Flush(Handle) override { }
    void Close(Handle) override { }
    bool Remove(const char*) override { return false; }
    bool Rename(const char*, const char*) override { return false; }
};
