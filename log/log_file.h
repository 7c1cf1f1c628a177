// The diagnostic log: one time-stamped, level-tagged line per message, one backup generation.
#pragma once

#include <cstdint>

#include "platform/platform.h"

enum LogLevel : int32_t { NON = 0, DBG = 1, LOG = 2, WRN = 3, ERR = 4 };

constexpr uint32_t kLogMaxSize = 1000000;
constexpr int kLogBufferSize = 256;
constexpr int kLogPathSize = static_cast<int>(kMaxPathSize);

class LogFile {
public:
    // dirMode 1: the current directory; 2: dirPath; otherwise the executable's own directory.
    LogFile(Platform& os, int32_t threshold, int32_t dirMode, const char* dirPath,
            uint32_t maxSize);
    ~LogFile();
    LogFile(const LogFile&) = delete;
    LogFile& operator=(const LogFile&) = delete;

    void Close();
    // Filters by the threshold, rotates when due, stamps and writes one line. With `always` the
    // line passes whatever the threshold, as long as the log is on (threshold not 0) and open.
    // A line that cannot be written is lost whole and counted; the first line written after
    // the fault is preceded by one that says how many were lost.
    void Write(int32_t level, const char* text, bool always = false);
    // The warning for the user that the log has not yet said elsewhere (a log refused at its
    // name, a backup that cannot be replaced), once per fault: true and its text, else false.
    bool TakeNotice(char* text, size_t size);

    int32_t threshold;
    uint32_t maxSize;
    uint32_t isOpen = 0;
    char logPath[kLogPathSize] = {};
    char bakPath[kLogPathSize] = {};
    Handle stream = 0;
    bool reopenPending = false;  // the reopen after a rotation failed: tried again at each line
    OpenRefusal refusal = OpenRefusal::None;  // why the last open gave no stream
    uint32_t openError = 0;                   // its Win32 code, for a failed open
    bool backupBlocked = false;  // at the limit, and the backup's name cannot be replaced
    uint32_t lostLines = 0;      // lines lost since the last one written

private:
    void Open();
    void Reopen();
    // Moves the log over the backup when it is beyond the limit; false when the line cannot be
    // written now (the backup cannot be replaced, or the new log cannot be opened).
    bool RotateWhenDue();
    // The piece written whole, or false.
    bool WriteWhole(const char* data, int length);
    // Stamps `text` with the time and the level's tag into `line`; its length, or -1.
    int Stamp(char* line, size_t size, int32_t level, const char* text);
    void NoteRefusal();
    void SetNotice(const char* format, ...);
    Platform& os_;
    char notice_[kLogBufferSize + kLogPathSize] = {};
    bool noticePending_ = false;
    bool refusalSaid_ = false;  // the current refusal has been said
};

// The part of a path after its last separator (backslash, colon, or the platform's slash).
const char* SourceBaseName(const char* path);

// Where in the source a log line was written: the file's base name, the line and the function,
// which the journal keeps as fields of their own beside the message.
struct LogSource {
    const char* file;
    int line;
    const char* function;
};

#define VESPERA_LOG_SOURCE() (LogSource{SourceBaseName(__FILE__), __LINE__, __func__})

// Every log line of the system goes through this: the macro puts the source prefix
// "%-20s(%4d):" (the emitting file's base name and the line of the call) before the message.
#define VLOG(level, format, ...)                                              \
    LogPrintfFrom(VESPERA_LOG_SOURCE(), (level), false, "%-20s(%4d):" format, \
                  SourceBaseName(__FILE__), __LINE__ __VA_OPT__(, ) __VA_ARGS__)

// A line written whatever the log's threshold lets through (the log must be on): for warnings
// that the user must see even where only errors are logged.
#define VLOG_ALWAYS(level, format, ...)                                      \
    LogPrintfFrom(VESPERA_LOG_SOURCE(), (level), true, "%-20s(%4d):" format, \
                  SourceBaseName(__FILE__), __LINE__ __VA_OPT__(, ) __VA_ARGS__)

// A step report: the item line that carries the step counters of the scheduler in front of its
// message. Used inside the module's members, where the counters are in scope.
#define VLOG_STEP(level, format, ...)                                                  \
    VLOG((level), "     LapTime=[%3d,%3d,%2d] --- " format, lapMinutes, extendMinutes, \
         idleMinutes __VA_OPT__(, ) __VA_ARGS__)
