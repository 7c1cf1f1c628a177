// OpenLog, LogPrintf and CloseLog: the one process-wide log and the call through which every
// subsystem writes to it. Writes, opening and closing are serialised between threads.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <new>

#include "service/service_module.h"
#include "text/char_scan.h"

namespace {

void CloseLocked(std::unique_ptr<LogFile>& log) {
    if (!log) return;
    log->Close();
    log.reset();
}

}  // namespace

void ServiceModule::OpenLog(int32_t threshold) {
    std::lock_guard<std::mutex> hold(logLock);
    CloseLocked(logFile);
    if (logsEveryLevel) threshold = -1;  // below every level: nothing is filtered
    logFile.reset(new (std::nothrow) LogFile(os, threshold, 0, nullptr, kLogMaxSize));
    SayLogNotice();
}

// A log that cannot write cannot say so itself: its warning goes where the user looks instead.
void ServiceModule::SayLogNotice() {
    char notice[kLogBufferSize + kLogPathSize];
    if (!logFile || !logFile->TakeNotice(notice, sizeof notice)) return;
    if (runningAsService) {
        WriteEventWarning("%s", notice);
        return;
    }
    char line[sizeof notice + kServiceNameSize + 4];
    std::snprintf(line, sizeof line, "%s: %s\n", serviceName, notice);
    os.console.WriteErr(line);
}

void ServiceModule::LogPrintfV(int32_t level, bool always, const LogSource* source,
                               const char* format, va_list args) {
    std::lock_guard<std::mutex> hold(logLock);
    if (!logFile) return;
    char message[kLogBufferSize];
    int length = std::vsnprintf(message, sizeof message, format, args);
    if (length < 0) return;
    if (length >= static_cast<int>(sizeof message)) {
        // Cut to the buffer on a character boundary, but keep the line ending of a message that
        // had one.
        size_t formatLength = std::strlen(format);
        const bool lineEnd = formatLength > 0 && format[formatLength - 1] == '\n';
        const NarrowCharset charset = os.text.Charset();
        message[BytesOfWholeChars(charset, message)] = '\0';
        const size_t kept = BytesWithin(charset, message, sizeof message - 2);
        message[kept] = lineEnd ? '\n' : '\0';
        message[kept + 1] = '\0';
    }
    logFile->Write(level, message, always);
    SayLogNotice();
    SendToJournal(level, source, message);
}

void ServiceModule::LogPrintf(int32_t level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogPrintfV(level, false, nullptr, format, args);
    va_end(args);
}

void ServiceModule::LogPrintfAlways(int32_t level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogPrintfV(level, true, nullptr, format, args);
    va_end(args);
}

void ServiceModule::LogPrintfFrom(const LogSource& source, int32_t level, bool always,
                                  const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogPrintfV(level, always, &source, format, args);
    va_end(args);
}

void ServiceModule::CloseLog() {
    std::lock_guard<std::mutex> hold(logLock);
    CloseLocked(logFile);
}
