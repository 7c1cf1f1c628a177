// FakeProcesses: a scripted process list. Each process has an id, an executable name, a command
// name and arguments, and can be made unopenable, without a module list, or failing its
// base-name query with an error code; the enumeration can fail. Like EnumProcesses, the
// enumeration writes no more ids than the buffer holds and then reports it full; each process
// may be given an identity to enumerate beside its id. Records
// enumerations, opens, closes and the processes whose start names were asked for.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/processes.h"

struct FakeProcess {
    uint32_t id = 0;
    std::string name;
    bool openable = true;
    bool hasModules = true;
    uint32_t baseNameError = 0;  // nonzero: GetModuleBaseName fails with this code
    std::string command;         // the command name; empty: the system keeps none
    std::string arguments;       // each argument followed by a NUL; empty: not given
    uint64_t identity = 0;       // what tells it from other processes of its id; 0: none given
};

class FakeProcesses : public Processes {
public:
    bool EnumProcesses(uint32_t* ids, uint32_t capacityBytes, uint32_t& bytesReturned) override {
        enumCapacities.push_back(capacityBytes);
        if (enumError != 0) {
            lastError_ = enumError;
            return false;
        }
        const size_t fit = std::min<size_t>(list.size(), capacityBytes / sizeof(uint32_t));
        for (size_t i = 0; i < fit; ++i) ids[i] = list[i].id;
        bytesReturned = static_cast<uint32_t>(fit * sizeof(uint32_t));
        return true;
    }
    // The enumeration above, with each listed process's identity.
    bool EnumProcessIdentities(uint32_t* ids, uint64_t* identities, uint32_t capacity,
                               uint32_t& count) override {
        uint32_t bytes = 0;
        count = 0;
        if (!EnumProcesses(ids, capacity * static_cast<uint32_t>(sizeof(uint32_t)), bytes))
            return false;
        count = bytes / sizeof(uint32_t);
        for (uint32_t i = 0; i < count; ++i) identities[i] = list[i].identity;
        return true;
    }
    Handle OpenProcess(uint32_t access, uint32_t processId) override {
        accesses.push_back(access);
        opened.push_back(processId);
        const FakeProcess* p = Find(processId);
        if (p == nullptr || !p->openable) {
            lastError_ = 5;
            return 0;
        }
        ++openNow;
        maxOpen = std::max(maxOpen, openNow);
        return kHandleBase + processId;
    }
    bool FirstModule(Handle process, Handle& firstModule) override {
        const FakeProcess* p = OfHandle(process);
        if (p == nullptr || !p->hasModules) {
            lastError_ = 299;
            return false;
        }
        firstModule = kModuleBase + p->id;
        return true;
    }
    // Copies as GetModuleBaseNameA does: a name that does not fit fills the buffer unterminated.
    uint32_t GetModuleBaseName(Handle process, Handle module, char* name, uint32_t size) override {
        const FakeProcess* p = OfHandle(process);
        if (p == nullptr || module != kModuleBase + p->id) {
            lastError_ = 6;
            return 0;
        }
        if (p->baseNameError != 0) {
            lastError_ = p->baseNameError;
            return 0;
        }
        const size_t length = std::min<size_t>(p->name.size(), size);
        std::memcpy(name, p->name.data(), length);
        if (length < size) name[length] = '\0';
        return static_cast<uint32_t>(length);
    }
    uint32_t GetCommandName(Handle process, char* name, uint32_t size) override {
        const FakeProcess* p = OfHandle(process);
        if (p != nullptr) commandAsked.push_back(p->id);
        if (p == nullptr || p->command.empty() || size == 0) return 0;
        const size_t length = std::min<size_t>(p->command.size(), size - 1);
        std::memcpy(name, p->command.data(), length);
        name[length] = '\0';
        return static_cast<uint32_t>(length);
    }
    uint32_t GetArguments(Handle process, char* buffer, uint32_t size) override {
        const FakeProcess* p = OfHandle(process);
        if (p != nullptr) argumentsAsked.push_back(p->id);
        if (p == nullptr) return 0;
        const size_t length = std::min<size_t>(p->arguments.size(), size);
        std::memcpy(buffer, p->arguments.data(), length);
        return static_cast<uint32_t>(length);
    }
    void CloseHandle(Handle process) override {
        if (OfHandle(process) == nullptr || openNow == 0) {
            ++badCloses;
            return;
        }
        --openNow;
        closed.push_back(static_cast<uint32_t>(process - kHandleBase));
    }
    uint32_t LastError() override { return lastError_; }

    // The scripted machine.
    std::vector<FakeProcess> list;
    uint32_t enumError = 0;  // nonzero: the enumeration fails with this code

    // What the probe did.
    std::vector<uint32_t> enumCapacities;
    std::vector<uint32_t> accesses;
    std::vector<uint32_t> opened;
    std::vector<uint32_t> closed;
    std::vector<uint32_t> commandAsked;    // ids whose command name was asked for
    std::vector<uint32_t> argumentsAsked;  // ids whose arguments were asked for
    int openNow = 0;
    int maxOpen = 0;
    int badCloses = 0;

private:
    static constexpr Handle kHandleBase = 0x10000;
    static constexpr Handle kModuleBase = 0x40000000;

    const FakeProcess* Find(uint32_t id) const {
        for (const FakeProcess& p : list)
            if (p.id == id) return &p;
        return nullptr;
    }
    const FakeProcess* OfHandle(Handle process) const {
        if (process < kHandleBase) return nullptr;
        return Find(static_cast<uint32_t>(process - kHandleBase));
    }

    uint32_t lastError_ = 0;
};
