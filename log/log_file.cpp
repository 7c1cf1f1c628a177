// LogFile: the log beside the executable (or in the layout's log directory), its line format and
// its rotation into one backup.
#include "log/log_file.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "text/char_scan.h"

namespace {

const char* const kLevelTags[] = {"NON", "DBG", "LOG", "WRN", "ERR"};

// Copies at most size - 1 bytes of `text` and terminates.
void CopyCut(char* out, size_t size, const char* text, size_t length) {
    if (length >= size) length = size - 1;
    std::memcpy(out, text, length);
    out[length] = '\0';
}

}  // namespace

LogFile::LogFile(Platform& os, int32_t threshold_, int32_t dirMode, const char* dirPath,
                 uint32_t maxSize_)
    : threshold(threshold_), maxSize(maxSize_), os_(os) {
    char exePath[kLogPathSize] = {};
    const bool pathKnown = os_.runtime.GetModuleFileName(exePath, sizeof exePath) != 0;

    // Split the executable's path into its directory (with its trailing separator) and base name.
    const NarrowCharset charset = os_.text.Charset();
    const char* nameStart = AfterLastOf(charset, exePath, "\\/:");
    const char* dot = std::strrchr(nameStart, '.');
    char baseName[kLogPathSize];
    CopyCut(baseName, sizeof baseName, nameStart,
            dot != nullptr ? static_cast<size_t>(dot - nameStart) : std::strlen(nameStart));

    char directory[kLogPathSize];
    if (dirMode == 1) {
        if (os_.runtime.GetCurrentDirectory(directory, sizeof directory) == 0) directory[0] = '\0';
    } else if (dirMode == 2 && dirPath != nullptr) {
        CopyCut(directory, sizeof directory, dirPath, std::strlen(dirPath));
    } else if (os_.runtime.LayoutLogDirectory(directory, sizeof directory) == 0) {
        // No layout of its own: the log lives beside the executable.
        CopyCut(directory, sizeof directory, exePath, static_cast<size_t>(nameStart - exePath));
    }
    // A trailing separator goes; a double-byte character whose trail byte is 0x5C stays.
    size_t length = std::strlen(directory);
    if (length > 0 && AfterLastOf(charset, directory, "\\/") == directory + length)
        directory[length - 1] = '\0';

    // A path that does not fit its buffer is no path: a cut one would name another file. Without
    // both paths the log stays closed.
    const char separator = os_.runtime.PathSeparator();
    const int logLength =
        std::snprintf(logPath, sizeof logPath, "%s%c%s.log", directory, separator, baseName);
    const int bakLength =
        std::snprintf(bakPath, sizeof bakPath, "%s%c%s.bak", directory, separator, baseName);
    const bool fits = pathKnown && logLength > 0 && logLength < static_cast<int>(sizeof logPath) &&
                      bakLength > 0 && bakLength < static_cast<int>(sizeof bakPath);
    if (!fits) {
        logPath[0] = '\0';
        bakPath[0] = '\0';
    }

    isOpen = 0;
    if (threshold != 0 && fits) Open();
}

LogFile::~LogFile() { Close(); }

void LogFile::Open() {
    stream = os_.files.OpenAppend(logPath, refusal, openError);
    isOpen = stream != 0 ? 1 : 0;
    if (isOpen) {
        refusalSaid_ = false;  // a later refusal is a new fault
        return;
    }
    NoteRefusal();
}

void LogFile::Reopen() {
    Open();
    reopenPending = stream == 0;
}

// A log refused at its name is said once, and again only after it has been open in between.
void LogFile::NoteRefusal() {
    if (refusalSaid_) return;
    refusalSaid_ = true;
    switch (refusal) {
    case OpenRefusal::None: break;
    case OpenRefusal::Link:
        SetNotice("Log file %s is not written: it is a link to another file", logPath);
        break;
    case OpenRefusal::Directory:
        SetNotice("Log file %s is not written: it is a directory", logPath);
        break;
    case OpenRefusal::NotPlainFile:
        SetNotice("Log file %s is not written: it is not a plain file (a FIFO, socket or device)",
                  logPath);
        break;
    case OpenRefusal::HardLinked:
        SetNotice(
            "Log file %s is not written: it has more than one link (a hard link to another "
            "file)",
            logPath);
        break;
    case OpenRefusal::Failed:
        SetNotice("Log file %s cannot be opened (error %u): no log is written", logPath, openError);
        break;
    }
}

void LogFile::SetNotice(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(notice_, sizeof notice_, format, args);
    va_end(args);
    noticePending_ = true;
}

bool LogFile::TakeNotice(char* text, size_t size) {
    if (!noticePending_ || size == 0) return false;
    noticePending_ = false;
    CopyCut(text, size, notice_, std::strlen(notice_));
    return true;
}

void LogFile::Close() {
    if (isOpen) os_.files.Close(stream);
    stream = 0;
    isOpen = 0;
    reopenPending = false;
}

// A stream just opened for appending may report 0 before its first write; the file's true size
// decides then, so a file already beyond the limit is rotated at once. A position that cannot be
// read (-1) never rotates: the line is written.
bool LogFile::RotateWhenDue() {
    int64_t position = os_.files.Tell(stream);
    if (position == 0) position = os_.files.FileSize(logPath);
    if (position <= static_cast<int64_t>(maxSize)) return true;
    // The log replaces the backup in one rename. When the backup's name cannot be taken (a
    // directory stands there), the old backup stays and the log stays at its limit: its lines
    // are lost, and the rename is tried again at the next line.
    os_.files.Close(stream);
    stream = 0;
    isOpen = 0;
    if (!os_.files.Rename(logPath, bakPath)) {
        if (!backupBlocked)
            SetNotice(
                "Log file %s has reached its limit of %u bytes and the backup %s cannot be "
                "replaced: no more lines are written to it until the backup can be",
                logPath, maxSize, bakPath);
        backupBlocked = true;
        reopenPending = true;
        return false;
    }
    backupBlocked = false;
    Reopen();
    return isOpen != 0;
}

bool LogFile::WriteWhole(const char* data, int length) {
    const size_t size = static_cast<size_t>(length);
    if (os_.files.Write(stream, data, size) != size) return false;
    os_.files.Flush(stream);
    return true;
}

int LogFile::Stamp(char* line, size_t size, int32_t level, const char* text) {
    LocalTime now;
    os_.clock.GetLocalTime(now);
    int length =
        std::snprintf(line, size, "%04d.%02d.%02d %02d:%02d:%02d -%s- %s", now.year, now.month,
                      now.day, now.hour, now.minute, now.second, kLevelTags[level], text);
    if (length < 0) return -1;
    if (length >= static_cast<int>(size)) {
        // Cut to the buffer on a character boundary, but keep the line ending so the next line
        // starts on its own line.
        const size_t textLength = std::strlen(text);
        const bool lineEnd = textLength > 0 && text[textLength - 1] == '\n';
        const NarrowCharset charset = os_.text.Charset();
        line[BytesOfWholeChars(charset, line)] = '\0';
        length = static_cast<int>(BytesWithin(charset, line, size - (lineEnd ? 2 : 1)));
        if (lineEnd) line[length++] = '\n';
    }
    return length;
}

void LogFile::Write(int32_t level, const char* text, bool always) {
    if (threshold == 0 || (level < threshold && !always)) return;
    if (level < NON || level > ERR) return;  // no tag for it
    // A reopen that failed after a rotation is tried again at each later line, so a passing
    // fault loses only the lines written while it lasts.
    if (!isOpen && reopenPending) Reopen();
    if (!isOpen || !RotateWhenDue()) {
        if (reopenPending) ++lostLines;  // a log that was open and is not now
        return;
    }

    char line[kLogBufferSize];
    if (lostLines > 0) {
        // The gap is said first, in a line of its own, whatever the threshold.
        char said[kLogBufferSize];
        std::snprintf(said, sizeof said,
                      "%-20s(%4d):     %u log lines could not be written and are lost\n",
                      SourceBaseName(__FILE__), __LINE__, lostLines);
        const int length = Stamp(line, sizeof line, WRN, said);
        if (length < 0 || !WriteWhole(line, length)) {
            ++lostLines;
            return;
        }
        lostLines = 0;
    }
    const int length = Stamp(line, sizeof line, level, text);
    if (length < 0) return;
    if (!WriteWhole(line, length)) ++lostLines;
}
