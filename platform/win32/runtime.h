// Win32Runtime: what the process knows of itself (GetModuleFileNameW, GetCurrentDirectoryA,
// GetCommandLineA, GetCurrentProcessId, GetCurrentThreadId).
#pragma once

#include <string>
#include <vector>

#include "platform/runtime.h"

class Win32Runtime : public Runtime {
public:
    // The command line comes from GetCommandLineA; the C arguments are not needed. Kept so that a
    // program written for either platform can hand them in.
    void SetArguments(int, char**) {}
    uint32_t GetModuleFileName(char* buffer, uint32_t size) override;
    uint32_t GetCurrentDirectory(char* buffer, uint32_t size) override;
    const char* GetCommandLine() override;
    uint32_t GetArguments(const char** arguments, uint32_t capacity) override;
    uint32_t GetCurrentProcessId() override;
    uint32_t GetCurrentThreadId() override;
    bool OwnPathInCharset() override;
    char PathSeparator() override { return '\\'; }
    bool HoldInstanceLock() override;
    bool InstanceLockHeldElsewhere() override { return !lockRefused_; }
    // Every Windows build keeps its settings file and log beside the executable.
    uint32_t LayoutSettingsFile(char* buffer, uint32_t size) override {
        return NoLayoutPath(buffer, size);
    }
    uint32_t LayoutLogDirectory(char* buffer, uint32_t size) override {
        return NoLayoutPath(buffer, size);
    }

private:
    static uint32_t NoLayoutPath(char* buffer, uint32_t size) {
        if (size > 0) buffer[0] = '\0';
        return 0;
    }
    std::vector<std::string> arguments_;  // split from the command line at the first call
    bool argumentsSplit_ = false;
    // The path as GetModuleFileNameW gives it, in the ANSI code page: its length, 0 for none;
    // `inCharset` false when a character has no form there.
    uint32_t NarrowModulePath(char* buffer, uint32_t size, bool& inCharset);
    bool lockRefused_ = false;  // the last HoldInstanceLock could not take the lock at all
    Handle instanceMutex_ = 0;  // held, never closed: the system releases it with the process
};

// GetModuleHandleA(NULL): the executable's own module, whose resources the service reads.
Handle ExecutableInstance();
