// FakeProcesses: a scripted process list. Each process has an id, what reading its names finds
// (its names, or that it ended, runs no program or cannot be read), an executable name, an error
// of its image-name query, a command name and arguments; the enumeration can fail. Like
// EnumProcesses, the enumeration writes no more ids than the buffer holds and then reports it
// full. Records the enumerations' capacities and the processes whose names were read.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/growing_process_list.h"
#include "platform/processes.h"

struct FakeProcess {
    uint32_t id = 0;
    std::string name;  // the executable's base name; empty: not given
    ProcessRead read = ProcessRead::Read;
    uint32_t imageError = 0;  // nonzero: the image-name query fails with this code
    std::string command;      // the command name; empty: the system keeps none
    std::string arguments;    // each argument followed by a NUL; empty: not given
    uint32_t error = 5;       // LastError after an Unreadable read or a nameless one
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
    // Listed whole through EnumProcesses, as Windows lists them.
    bool VisitProcesses(ProcessVisitor& visitor) override { return listed_.Visit(*this, visitor); }
    ProcessRead ReadNames(uint32_t id, ProcessNames& names) override {
        read.push_back(id);
        names.image[0] = '\0';
        names.imageError = 0;
        names.command[0] = '\0';
        names.argumentsLength = 0;
        const FakeProcess* p = Find(id);
        if (p == nullptr) return ProcessRead::Ended;
        lastError_ = p->error;
        if (p->read != ProcessRead::Read) return p->read;
        Copy(p->imageError == 0 ? p->name : "", names.image, sizeof names.image);
        names.imageError = p->imageError;
        Copy(p->command, names.command, sizeof names.command);
        names.argumentsLength =
            static_cast<uint32_t>(std::min(p->arguments.size(), sizeof names.arguments));
        std::memcpy(names.arguments, p->arguments.data(), names.argumentsLength);
        return ProcessRead::Read;
    }
    uint32_t LastError() override { return lastError_; }

    // The scripted machine.
    std::vector<FakeProcess> list;
    uint32_t enumError = 0;  // nonzero: the enumeration fails with this code

    // What the probe did.
    std::vector<uint32_t> enumCapacities;
    std::vector<uint32_t> read;  // the ids whose names were read, in order

private:
    static void Copy(const std::string& text, char* out, size_t size) {
        const size_t length = std::min(text.size(), size - 1);
        std::memcpy(out, text.data(), length);
        out[length] = '\0';
    }
    const FakeProcess* Find(uint32_t id) const {
        for (const FakeProcess& p : list)
            if (p.id == id) return &p;
        return nullptr;
    }

    uint32_t lastError_ = 0;
    GrowingProcessList listed_;
};
