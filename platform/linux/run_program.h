// Running a helper program (systemctl) found on PATH, with an argument vector and never through
// a shell, and waiting for it to end.
#pragma once

#include <cstddef>
#include <string>

// How one run ended: not started (`error` holds the errno), ended by a signal, or exited.
struct ProgramOutcome {
    bool started = false;
    int error = 0;
    bool signalled = false;
    int signal = 0;
    int exitStatus = 0;
};

// argv: the program's name first, ended by a null.
ProgramOutcome RunProgramFor(const char* const argv[]);

// The same, with the program's standard output collected into `output` (at most `limit` bytes;
// the rest is read and dropped) and its standard error discarded.
ProgramOutcome RunProgramOutput(const char* const argv[], std::string& output, size_t limit);

// The program's exit status, or -1 when it could not be started or did not end normally.
int RunProgram(const char* const argv[]);
