// Runtime: what the process knows of itself (GetModuleFileNameA, GetCurrentDirectoryA,
// GetCommandLineA, GetCurrentProcessId, GetCurrentThreadId).
#pragma once

#include "platform/types.h"

class Runtime {
public:
    virtual ~Runtime() = default;
    // GetModuleFileNameA(NULL, buffer, size): the full path of the running executable, cut to
    // size - 1 characters and NUL-terminated; returns the number of characters copied, 0 on failure.
    virtual uint32_t GetModuleFileName(char* buffer, uint32_t size) = 0;
    // GetCurrentDirectoryA(size, buffer): the current directory without a trailing separator
    // (except a root); returns its length, or 0 on failure or when it does not fit.
    virtual uint32_t GetCurrentDirectory(char* buffer, uint32_t size) = 0;
    // GetCommandLineA: the whole command line, the program's own path included. On Linux the
    // process's arguments joined by single blanks. Valid for the life of the process.
    virtual const char* GetCommandLine() = 0;
    // GetCurrentProcessId.
    virtual uint32_t GetCurrentProcessId() = 0;
    // GetCurrentThreadId: an id valid as a PostThreadMessage target.
    virtual uint32_t GetCurrentThreadId() = 0;
    // The directory separator of this platform's paths: '\\' on Windows, '/' on Linux.
    virtual char PathSeparator() = 0;
};
