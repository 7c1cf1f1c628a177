// The directory part of a path.
#include "text/path_text.h"

#include <cstring>

#include "text/char_scan.h"

// Cuts a path before its last separator, with a std::string overload that wraps the buffer version
// for Linux paths.
bool DirectoryOf(const NarrowCharset& charset, const char* path, const char* separators, char* out,
                 size_t size) {
    const char* after = AfterLastOf(charset, path, separators);
    if (after == path) return false;  // no separator
    // "/usr/lib" gives 4; "/a" gives 1, keeping the root separator.
    const size_t length = after - 1 == path ? 1 : static_cast<size_t>(after - 1 - path);
    if (length >= size) return false;
    std::memcpy(out, path, length);
    out[length] = '\0';
    return true;
}

std::string DirectoryOf(const std::string& path) {
    // The directory is never longer than the path, so false below means no separator.
    std::string directory(path.size() + 1, '\0');
    if (!DirectoryOf(NarrowCharset::Utf8(), path.c_str(), "/", directory.data(), directory.size()))
        return ".";
    directory.resize(std::strlen(directory.c_str()));
    return directory;
}
