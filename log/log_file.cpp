// LogFile: the log beside the executable, its line format and its rotation into one backup.
#include "log/log_file.h"

#include <cstdio>
#include <cstring>

namespace {

const char* const kLevelTags[] = {"NON", "DBG", "LOG", "WRN", "ERR"};

// Copies at most size - 1 bytes of `text` and terminates.
void CopyCut(char* out, size_t size, const char* text, size_t length) {
    if (length >= size) length = size - 1;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

}  // namespace

LogFile::LogFile(Platform& os, int32_t threshold_, int32_t dirMode, const char* dirPath,
                 uint32_t maxSize_)
    : threshold(threshold_), maxSize(maxSize_), os_(os) {
    char exePath[kLogPathSize] = {};
    os_.runtime.GetModuleFileName(exePath, sizeof exePath);

    // Split the executable's path into its directory (with its trailing separator) and base name.
    const char* nameStart = exePath;
    for (const char* p = exePath; *p != '\0'; ++p) {
        if (IsSeparator(*p) || *p == ':') nameStart = p + 1;
    }
    const char* dot = std::strrchr(nameStart, '.');
    char baseName[kLogPathSize];
    CopyCut(baseName, sizeof baseName, nameStart,
            dot != nullptr ? static_cast<size_t>(dot - nameStart) : std::strlen(nameStart));

    char directory[kLogPathSize];
    if (dirMode == 1) {
        if (os_.runtime.GetCurrentDirectory(directory, sizeof directory) == 0) directory[0] = '\0';
    } else if (dirMode == 2 && dirPath != nullptr) {
        CopyCut(directory, sizeof directory, dirPath, std::strlen(dirPath));
    } else {
        CopyCut(directory, sizeof directory, exePath, static_cast<size_t>(nameStart - exePath));
    }
    size_t length = std::strlen(directory);
    if (length > 0 && IsSeparator(directory[length - 1])) directory[length - 1] = '\0';

    const char separator = os_.runtime.PathSeparator();
    // Paths longer than the buffers are cut; the log then lands where the cut path points.
    if (std::snprintf(logPath, sizeof logPath, "%s%c%s.log", directory, separator, baseName) < 0)
        logPath[0] = '\0';
    if (std::snprintf(bakPath, sizeof bakPath, "%s%c%s.bak", directory, separator, baseName) < 0)
        bakPath[0] = '\0';

    isOpen = 0;
    if (threshold != 0) {
        stream = os_.files.OpenAppend(logPath);
        if (stream != 0) isOpen = 1;
    }
}

LogFile::~LogFile() { Close(); }

void LogFile::Close() {
    if (isOpen) os_.files.Close(stream);
    stream = 0;
    isOpen = 0;
}

void LogFile::Write(int32_t level, const char* text, bool always) {
    if (threshold == 0 || !isOpen || (level < threshold && !always)) return;
    if (level < NON || level > ERR) return;  // no tag for it

    // A stream just opened for appending may report 0 before its first write; the file's true
    // size decides then, so a file already beyond the limit is rotated at once. A position that
    // cannot be read (-1) never rotates: the line is written.
    int64_t position = os_.files.Tell(stream);
    if (position == 0) position = os_.files.FileSize(logPath);
    if (position > static_cast<int64_t>(maxSize)) {
        os_.files.Close(stream);
        os_.files.Remove(bakPath);
        os_.files.Rename(logPath, bakPath);
        isOpen = 0;
        stream = os_.files.OpenAppend(logPath);
        if (stream != 0) isOpen = 1;
    }
    if (!isOpen) return;

    LocalTime now;
    os_.clock.GetLocalTime(now);
    char line[kLogBufferSize];
    int length = std::snprintf(line, sizeof line, "%04d.%02d.%02d %02d:%02d:%02d -%s- %s", now.year,
                               now.month, now.day, now.hour, now.minute, now.second,
                               kLevelTags[level], text);
    if (length < 0) return;
    if (length >= static_cast<int>(sizeof line)) {
        // Cut to the buffer, but keep the line ending so the next line starts on its own line.
        length = static_cast<int>(sizeof line) - 1;
        size_t textLength = std::strlen(text);
        if (textLength > 0 && text[textLength - 1] == '\n') line[length - 1] = '\n';
    }
    os_.files.Write(stream, line, static_cast<size_t>(length));
    os_.files.Flush(stream);
}
