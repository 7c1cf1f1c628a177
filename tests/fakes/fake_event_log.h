// FakeEventLog: records every entry with the source it was reported under, and every source
// registered and deregistered; registration can be scripted to fail.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "platform/event_log.h"

class FakeEventLog : public EventLog {
public:
    struct Entry {
        std::string source;
        uint16_t type;
        std::string text;
    };

    Handle RegisterSource(const char* source) override {
        registered.push_back(source != nullptr ? source : "");
        if (failRegistration) return 0;
        const Handle handle = nextHandle++;
        open[handle] = registered.back();
        return handle;
    }
    bool Report(Handle source, uint16_t type, const char* text) override {
        auto it = open.find(source);
        if (it == open.end()) return false;
        entries.push_back({it->second, type, text});
        return true;
    }
    void Deregister(Handle source) override {
        if (open.erase(source) != 0) ++deregistered;
    }

    void WriteJournal(const JournalLine& line) override {
        journal.push_back({line.level, line.message != nullptr ? line.message : "",
                           line.codeFile != nullptr ? line.codeFile : "", line.codeLine,
                           line.codeFunction != nullptr ? line.codeFunction : ""});
    }

    struct JournalEntry {
        int32_t level;
        std::string line;  // the message
        std::string codeFile;
        uint32_t codeLine;
        std::string codeFunction;
    };
    std::vector<JournalEntry> journal;

    uint32_t InstallSource(const char* source) override {
        installed.push_back(source != nullptr ? source : "");
        return installResult;
    }
    uint32_t RemoveSource(const char* source) override {
        removed.push_back(source != nullptr ? source : "");
        return 0;
    }

    uint32_t installResult = 0;
    std::vector<std::string> installed;  // every source registered with the log, in order
    std::vector<std::string> removed;    // every source whose registration was removed
    bool failRegistration = false;
    std::vector<std::string> registered;  // every source name asked for, in order
    std::vector<Entry> entries;
    std::map<Handle, std::string> open;  // sources registered and not yet deregistered
    int deregistered = 0;
    Handle nextHandle = 40;
};
