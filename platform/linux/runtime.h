// LinuxRuntime: the process's own facts from /proc/self/exe, getcwd, its arguments, getpid and
// gettid.
#pragma once

#include <string>
#include <vector>

#include "platform/runtime.h"

class LinuxRuntime : public Runtime {
public:
    // Records the process's arguments; the command line is them joined by single blanks.
    void SetArguments(int argc, char** argv);
    uint32_t GetModuleFileName(char* buffer, uint32_t size) override;
    uint32_t GetCurrentDirectory(char* buffer, uint32_t size) override;
    const char* GetCommandLine() override;
    uint32_t GetArguments(const char** arguments, uint32_t capacity) override;
    uint32_t GetCurrentProcessId() override;
    uint32_t GetCurrentThreadId() override;
    // Every byte of a path is a byte of the narrow text.
    bool OwnPathInCharset() override { return true; }
    char PathSeparator() override;
    bool HoldInstanceLock() override;
    // flock refuses only a lock that another process holds.
    bool InstanceLockHeldElsewhere() override { return true; }
    uint32_t LayoutSettingsFile(char* buffer, uint32_t size) override;
    uint32_t LayoutLogDirectory(char* buffer, uint32_t size) override;

private:
    std::string commandLine_;
    std::vector<std::string> arguments_;  // argv[1] on
    int instanceLock_ = -1;  // the executable's directory, opened and locked; never closed
};
