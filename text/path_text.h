// The directory part of a path: the text before its last separator, found by whole characters so
// that a trail byte equal to '\\' (Shift-JIS) is no separator.
#pragma once

#include <cstddef>
#include <string>

#include "text/narrow_charset.h"

// The directory of `path` into `out` (`size` bytes with its NUL), without its last separator
// (one of the single-byte `separators`); "/" (the separator alone) for a file in the root. False
// when `path` has no separator, or the directory does not fit.
bool DirectoryOf(const NarrowCharset& charset, const char* path, const char* separators, char* out,
                 size_t size);

// The directory of a path of the Linux file system (UTF-8, '/'): "/" for a file in the root, "."
// for a name without a directory.
std::string DirectoryOf(const std::string& path);
