// A temporary directory for one test, removed with everything in it at the end.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

// Owns a directory made by mkdtemp and adds helpers that write and read whole files in binary
// mode, byte for byte. path_ stays empty when creation fails, so a test checks ok() before it uses
// Path or Write.
class TempDir {
public:
    TempDir() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vespera-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~TempDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    // A copy would share path_, and whichever was destroyed first would delete the other's
    // directory.
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    bool ok() const { return !path_.empty(); }
    std::string Path(const std::string& name) const { return path_ + "/" + name; }
    std::string Write(const std::string& name, const std::string& content) const {
        const std::string full = Path(name);
        // The unnamed stream is closed when this statement ends, before the path is returned.
        std::ofstream(full, std::ios::binary) << content;
        return full;
    }
    static std::string Read(const std::string& full) {
        std::ifstream file(full, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    std::string path_;
};
