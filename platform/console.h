// Console: the process's standard output and standard error.
#pragma once

class Console {
public:
    virtual ~Console() = default;
    // Writes the text to standard output and flushes it.
    virtual void WriteOut(const char* text) = 0;
    // Writes the text to standard error and flushes it.
    virtual void WriteErr(const char* text) = 0;
};
