// Console: the process's standard output and standard error.
#pragma once

class Console {
public:
    virtual ~Console() = default;
    // Writes the text to standard output and flushes it.
    virtual void WriteOut(const char* text) = 0;
    // Writes the text to standard error and flushes it.
    virtual void WriteErr(const char* text) = 0;
    // For a direct run: from now on the requests to end the process (Linux: SIGTERM, SIGINT and
    // SIGHUP; SIGPIPE is ignored) call `onStop` on a thread of its own instead of ending it. To
    // be called on the main thread before it starts any other. By default nothing: a console
    // that keeps its own handling (Windows) leaves it.
    virtual void CatchStopRequests(void (*onStop)()) { (void)onStop; }
};
