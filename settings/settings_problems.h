// The problems of the settings file as the check names them: each one line, handed to a sink and
// counted; the first kProblemsShown are shown, the rest only counted. A problem that may hide use
// (a line not read, a name that can never match) is also kept as the hold's reason.
#pragma once

#include <cstdarg>
#include <cstdint>
#include <cstdio>

#include "settings/settings.h"
#include "text/char_scan.h"

constexpr int kProblemSize = 512;
constexpr int kProblemsShown = 100;

class SettingsProblems {
public:
    SettingsProblems(TextSink& sink, char* hold, size_t holdSize, const NarrowCharset& charset)
        : sink_(sink), hold_(hold), holdSize_(holdSize), charset_(charset) {}

    void Say(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        Put(false, 0, format, args);
        va_end(args);
    }
    // As Say, for a problem that may hide use: the service holds.
    void Hold(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        Put(true, 0, format, args);
        va_end(args);
    }
    // As Say and Hold, about the file's line `line` (0: none known): the text ends in
    // " (line N)".
    void SayAt(uint32_t line, const char* format, ...) __attribute__((format(printf, 3, 4))) {
        va_list args;
        va_start(args, format);
        Put(false, line, format, args);
        va_end(args);
    }
    void HoldAt(uint32_t line, const char* format, ...) __attribute__((format(printf, 3, 4))) {
        va_list args;
        va_start(args, format);
        Put(true, line, format, args);
        va_end(args);
    }
    // As HoldAt, for a text that names its line itself.
    void HoldLine(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        va_list args;
        va_start(args, format);
        Put(true, 0, format, args);
        va_end(args);
    }
    // Says how many problems were not shown, if any.
    void End(const char* moreFormat) {
        if (count_ <= kProblemsShown) return;
        char text[kProblemSize];
        std::snprintf(text, sizeof text, moreFormat, count_ - kProblemsShown);
        sink_.Put(text);
    }
    int count() const { return count_; }

private:
    void Put(bool hold, uint32_t line, const char* format, va_list args) {
        char text[kProblemSize];
        int used = std::vsnprintf(text, sizeof text, format, args);
        if (used < 0) used = 0;
        // A problem cut to the buffer keeps whole characters.
        if (used >= static_cast<int>(sizeof text)) {
            used = static_cast<int>(BytesOfWholeChars(charset_, text));
            text[used] = '\0';
        }
        if (line != 0 && static_cast<size_t>(used) < sizeof text)
            std::snprintf(text + used, sizeof text - static_cast<size_t>(used), " (line %u)", line);
        if (hold && hold_[0] == '\0') {
            std::snprintf(hold_, holdSize_, "%s", text);
            hold_[BytesOfWholeChars(charset_, hold_)] = '\0';
        }
        if (++count_ <= kProblemsShown) sink_.Put(text);
    }

    TextSink& sink_;
    char* hold_;
    size_t holdSize_;
    NarrowCharset charset_;
    int count_ = 0;
};
