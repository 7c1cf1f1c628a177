// Whole-file text for the tests: write a file's bytes, read them back.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

// Writes `content` as the whole of the file at `path`; returns the path.
inline std::string WriteFileText(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

// The file's bytes; empty when it cannot be read.
inline std::string ReadFileText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}
