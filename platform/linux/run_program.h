// Running a helper program (systemctl, shutdown) found on PATH, with an argument vector
// and never through a shell, and waiting for it to end within a time limit. A program that is
// still running at its limit is killed with everything it started, and its run counts as
// failed; so is a run that a stop interrupts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// The limits: a question asked of another service, a request that changes the system's state.
constexpr uint32_t kQueryLimitMs = 5000;
constexpr uint32_t kRequestLimitMs = 20000;

// Whether InterruptPrograms ends the run. The cancel of a scheduled shutdown at a stop is the
// one run that must go on after the stop.
enum class OnStop { Interrupt, Continue };

// How one run ended: not started (`error` holds the errno), killed at its time limit, ended by
// a stop, ended by a signal, or exited.
struct ProgramOutcome {
    bool started = false;
    int error = 0;
    bool timedOut = false;
    bool interrupted = false;
    bool signalled = false;
    int signal = 0;
    int exitStatus = 0;
};

// argv: the program's name first, ended by a null. The program runs in a process group of its
// own, so that the kill at its limit reaches what it started too.
ProgramOutcome RunProgramFor(const char* const argv[], uint32_t limitMs,
                             OnStop onStop = OnStop::Interrupt);

// The same, with the program's standard output collected into `output` (at most `limit` bytes;
// the rest is read and dropped) and its standard error discarded.
ProgramOutcome RunProgramOutput(const char* const argv[], std::string& output, size_t limit,
                                uint32_t limitMs);

// The program's exit status, or -1 when it could not be started, did not end normally or was
// killed at its limit.
int RunProgram(const char* const argv[], uint32_t limitMs);

// True when the run exited with 0.
bool Succeeded(const ProgramOutcome& outcome);

// From any thread: the run in progress ends at once (its program killed), and every later run
// that a stop interrupts is not started. A stop is final, so nothing clears it.
void InterruptPrograms();
