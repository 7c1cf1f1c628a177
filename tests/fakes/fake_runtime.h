// FakeRuntime: the process's own facts as the test sets them.
#pragma once

#include <cstring>
#include <string>

#include "platform/runtime.h"

class FakeRuntime : public Runtime {
public:
    // Refuses a path that does not fit, as the platforms do.
    uint32_t GetModuleFileName(char* buffer, uint32_t size) override {
        if (size == 0) return 0;
        if (modulePath.size() + 1 > size) {
            buffer[0] = '\0';
            return 0;
        }
        return CopyCut(modulePath, buffer, size);
    }
    uint32_t GetCurrentDirectory(char* buffer, uint32_t size) override {
        if (currentDirectory.size() + 1 > size) return 0;
        return CopyCut(currentDirectory, buffer, size);
    }
    const char* GetCommandLine() override { return commandLine.c_str(); }
    uint32_t GetCurrentProcessId() override { return processId; }
    uint32_t GetCurrentThreadId() override { return threadId; }
    bool OwnPathInCharset() override { return pathInCharset; }
    bool InstanceLockHeldElsewhere() override { return lockHeldElsewhere; }
    char PathSeparator() override { return separator; }
    bool HoldInstanceLock() override {
        ++instanceLockCalls;
        return instanceLockFree;
    }

    std::string modulePath = "/opt/vespera/vespera";
    std::string currentDirectory = "/home/user";
    std::string commandLine = "/opt/vespera/vespera";
    uint32_t processId = 700;
    uint32_t threadId = 42;
    char separator = '/';
    bool pathInCharset = true;      // false: a character of the path has no narrow form
    bool instanceLockFree = true;   // false: another process holds the lock
    bool lockHeldElsewhere = true;  // false: the lock is refused to this process
    int instanceLockCalls = 0;

private:
    static uint32_t CopyCut(const std::string& text, char* buffer, uint32_t size) {
        if (size == 0) return 0;
        size_t length = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), length);
        buffer[length] = '\0';
        return static_cast<uint32_t>(length);
    }
};
