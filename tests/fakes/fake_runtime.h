// FakeRuntime: the process's own facts as the test sets them.
#pragma once

#include <cstring>
#include <string>
#include <vector>

#include "platform/runtime.h"
#include "platform/win32/command_line_split.h"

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
    // The arguments as set, or else the command line split by the Windows start-up code's rules.
    uint32_t GetArguments(const char** out, uint32_t capacity) override {
        if (!argumentsSet && splitFrom != commandLine) {
            splitFrom = commandLine;
            arguments.clear();
            std::vector<char> scratch(commandLine.size() + 1);
            bool programName = true;
            SplitCommandLine(commandLine.data(), commandLine.size(), scratch.data(),
                             [&](const char* argument, size_t size) {
                                 if (!programName) arguments.emplace_back(argument, size);
                                 programName = false;
                                 return true;
                             });
        }
        for (uint32_t i = 0; i < capacity && i < arguments.size(); ++i)
            out[i] = arguments[i].c_str();
        return static_cast<uint32_t>(arguments.size());
    }
    uint32_t GetCurrentProcessId() override { return processId; }
    uint32_t GetCurrentThreadId() override { return threadId; }
    bool OwnPathInCharset() override { return pathInCharset; }
    bool InstanceLockHeldElsewhere() override { return lockHeldElsewhere; }
    char PathSeparator() override { return separator; }
    bool HoldInstanceLock() override {
        ++instanceLockCalls;
        return instanceLockFree;
    }
    uint32_t LayoutSettingsFile(char* buffer, uint32_t size) override {
        return LayoutPath(layoutSettingsFile, buffer, size);
    }
    uint32_t LayoutLogDirectory(char* buffer, uint32_t size) override {
        return LayoutPath(layoutLogDirectory, buffer, size);
    }

    std::string modulePath = "/opt/vespera/vespera";
    std::string currentDirectory = "/home/user";
    std::string commandLine = "/opt/vespera/vespera";
    std::vector<std::string> arguments;  // argv[1] on, when argumentsSet
    bool argumentsSet = false;
    uint32_t processId = 700;
    uint32_t threadId = 42;
    char separator = '/';
    bool pathInCharset = true;      // false: a character of the path has no narrow form
    bool instanceLockFree = true;   // false: another process holds the lock
    bool lockHeldElsewhere = true;  // false: the lock is refused to this process
    int instanceLockCalls = 0;
    // The build's layout: empty for files beside the executable.
    std::string layoutSettingsFile;
    std::string layoutLogDirectory;

private:
    std::string splitFrom = "\1";  // the command line the arguments were split from
    // A layout path whole, or 0 with the empty text (none, or one that does not fit).
    static uint32_t LayoutPath(const std::string& path, char* buffer, uint32_t size) {
        if (size > 0) buffer[0] = '\0';
        if (path.empty() || path.size() + 1 > size) return 0;
        return CopyCut(path, buffer, size);
    }
    static uint32_t CopyCut(const std::string& text, char* buffer, uint32_t size) {
        if (size == 0) return 0;
        size_t length = text.size() < size - 1 ? text.size() : size - 1;
        std::memcpy(buffer, text.data(), length);
        buffer[length] = '\0';
        return static_cast<uint32_t>(length);
    }
};
