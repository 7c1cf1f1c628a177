// Runtime: what the process knows of itself (GetModuleFileNameA, GetCurrentDirectoryA,
// GetCommandLineA, GetCurrentProcessId, GetCurrentThreadId).
#pragma once

#include "platform/types.h"

// kMaxPathSize, the longest path the system takes, its NUL included (MAX_PATH on Windows,
// PATH_MAX on Linux), is a fact of the backend the build targets.
#include "platform/facts.h"

class Runtime {
public:
    virtual ~Runtime() = default;
    // GetModuleFileNameA(NULL, buffer, size): the full path of the running executable,
    // NUL-terminated; returns its length. A path is never cut: 0, with the empty text in the
    // buffer, on failure and when the path does not fit in size - 1 characters. On Windows the
    // path is read wide and converted: one with a character outside the ANSI code page gives 0.
    virtual uint32_t GetModuleFileName(char* buffer, uint32_t size) = 0;
    // GetCurrentDirectoryA(size, buffer): the current directory without a trailing separator
    // (except a root); returns its length, or 0 on failure or when it does not fit.
    virtual uint32_t GetCurrentDirectory(char* buffer, uint32_t size) = 0;
    // GetCommandLineA: the whole command line, the program's own path included. On Linux the
    // process's arguments joined by single blanks. Valid for the life of the process.
    virtual const char* GetCommandLine() = 0;
    // The arguments after the program's own name, as the C start-up code hands them to main: on
    // Windows GetCommandLineA split by its rules (quotes, backslashes before a quote), on Linux
    // argv[1] on. Returns how many there are and puts the first `capacity` of them in
    // `arguments`; each stays valid for the life of the process.
    virtual uint32_t GetArguments(const char** arguments, uint32_t capacity) = 0;
    // GetCurrentProcessId.
    virtual uint32_t GetCurrentProcessId() = 0;
    // GetCurrentThreadId: an id valid as a PostThreadMessage target.
    virtual uint32_t GetCurrentThreadId() = 0;
    // Whether the executable's path can be written in the narrow charset that every other call
    // of the process takes (Windows: the ANSI code page, converted from GetModuleFileNameW with
    // no best-fit and no default character). A path that cannot is one that GetModuleFileName
    // gives as no path; it names no file for the narrow calls. Linux: always.
    virtual bool OwnPathInCharset() = 0;
    // The directory separator of this platform's paths: '\\' on Windows, '/' on Linux.
    virtual char PathSeparator() = 0;
    // The one-instance lock of this installation, held until the process ends and not bound to
    // the executable's file, so that replacing or renaming that file changes nothing for the
    // holder: on Windows a named mutex made from the executable's path, on Linux flock on the
    // executable's directory.
    // True when this process holds it (a second call too); false when another process holds it
    // or it cannot be taken.
    virtual bool HoldInstanceLock() = 0;
    // After HoldInstanceLock answered false: true when another process holds the lock, false
    // when this process may not take it at all (Windows: its token lacks the Administrators
    // group, which the lock's namespace requires, or the system refused the name).
    virtual bool InstanceLockHeldElsewhere() = 0;

    // The installation's layout: where a build that does not keep its files beside the
    // executable puts the settings file and the log (on Linux the packaged build: the settings
    // under /etc, the log under /var/log). Each returns the path's length, NUL-terminated in the
    // buffer, or 0 with the empty text when the file lives beside the executable (every Windows
    // build, a developer build) or the path does not fit.
    // The settings file's full path.
    virtual uint32_t LayoutSettingsFile(char* buffer, uint32_t size) = 0;
    // The directory of the log and its backup, without a trailing separator.
    virtual uint32_t LayoutLogDirectory(char* buffer, uint32_t size) = 0;
};
