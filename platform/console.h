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
    // be called on the main thread before it starts any other. Windows: the console's control
    // events (Ctrl+C, Ctrl+Break, a closed window, the user's logoff).
    virtual void CatchStopRequests(void (*onStop)()) = 0;
    // The direct run has ended its tear-down. A stop request after which the system ends the
    // process as soon as it is answered (Windows: a closed console window, a logoff) waits for
    // this, so that the tear-down (a pending count-down of ours cancelled) is done first.
    // Nothing on Linux, where no stop request waits for an answer.
    virtual void StopRequestsServed() = 0;
};
