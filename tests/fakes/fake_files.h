// FakeFiles: files in memory. A stream opened for appending reports position 0 until its first
// write, then the file's size, as the platforms' append streams do. Failures can be scripted.
#pragma once

#include <map>
#include <set>
#include <string>

#include "platform/files.h"

class FakeFiles : public Files {
public:
    Handle OpenAppend(const char* path, OpenRefusal& refusal, uint32_t& error) override {
        ++opens;
        refusal = OpenRefusal::None;
        error = 0;
        auto refused = refusals.find(path);
        if (refused != refusals.end()) {
            refusal = refused->second;
            return 0;
        }
        if (failOpen.count(path) != 0 || failAllOpens) {
            refusal = OpenRefusal::Failed;
            error = openError;
            return 0;
        }
        files[path];  // created when missing
        Handle h = nextHandle++;
        streams[h] = Stream{path, false};
        return h;
    }
    int64_t Tell(Handle stream) override {
        auto it = streams.find(stream);
        if (it == streams.end() || failTell) return -1;
        if (!it->second.written) return 0;
        return static_cast<int64_t>(files[it->second.path].size());
    }
    int64_t FileSize(const char* path) override {
        auto it = files.find(path);
        return it == files.end() ? -1 : static_cast<int64_t>(it->second.size());
    }
    size_t Write(Handle stream, const char* data, size_t length) override {
        auto it = streams.find(stream);
        if (it == streams.end()) return 0;
        if (failWrites) return 0;  // all or nothing, as the platforms write
        files[it->second.path].append(data, length);
        it->second.written = true;
        return length;
    }
    void Flush(Handle stream) override {
        if (streams.count(stream) != 0) ++flushes;
    }
    void Close(Handle stream) override { streams.erase(stream); }
    bool Remove(const char* path) override {
        if (failRemove) return false;
        return files.erase(path) != 0;
    }
    bool Rename(const char* from, const char* to) override {
        ++renames;
        if (failRename) return false;
        auto it = files.find(from);
        if (it == files.end()) return false;
        files[to] = it->second;  // replaces any file of that name
        files.erase(from);
        return true;
    }

    bool WritableByOthers(const char* path) override { return writableByOthers.count(path) != 0; }
    // The whole file at once, or nothing: a scripted failure leaves the file as it was.
    uint32_t ReplaceWhole(const char* path, const char* data, size_t length) override {
        ++replaces;
        if (replaceError != 0) return replaceError;
        files[path].assign(data, length);
        return 0;
    }
    uint32_t CanCreateIn(const char* directory) override {
        auto it = directoryErrors.find(directory);
        return it == directoryErrors.end() ? otherDirectoryError : it->second;
    }

    bool Exists(const std::string& path) const { return files.count(path) != 0; }
    const std::string& Content(const std::string& path) { return files[path]; }

    struct Stream {
        std::string path;
        bool written;
    };
    std::map<std::string, std::string> files;
    std::map<Handle, Stream> streams;
    std::set<std::string> failOpen;
    std::map<std::string, OpenRefusal> refusals;  // what stands at a path that is refused
    uint32_t openError = 5;                       // the error of a failed open
    bool failWrites = false;                      // every write fails (a full disk)
    std::set<std::string> writableByOthers;
    bool failAllOpens = false;
    bool failTell = false;
    bool failRemove = false;
    bool failRename = false;
    uint32_t replaceError = 0;                        // what every ReplaceWhole answers
    std::map<std::string, uint32_t> directoryErrors;  // CanCreateIn's answer for a directory
    uint32_t otherDirectoryError = 0;                 // and for any other
    int replaces = 0;
    int opens = 0;
    int renames = 0;
    int flushes = 0;
    Handle nextHandle = 1;
};
