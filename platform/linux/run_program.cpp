// posix_spawnp looks the name up on PATH as execvp does; the arguments are passed as they are.
// The child starts with no signal blocked: a service thread runs with SIGTERM blocked, and a
// helper must not inherit that.
#include "platform/linux/run_program.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>

extern char** environ;

ProgramOutcome RunProgramFor(const char* const argv[]) {
    ProgramOutcome outcome;
    posix_spawnattr_t attributes;
    outcome.error = posix_spawnattr_init(&attributes);
    if (outcome.error != 0) return outcome;
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    pid_t child = 0;
    outcome.error = posix_spawnp(&child, argv[0], nullptr, &attributes,
                                 const_cast<char* const*>(argv), environ);
    posix_spawnattr_destroy(&attributes);
    if (outcome.error != 0) return outcome;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            outcome.error = errno;
            return outcome;
        }
    }
    outcome.started = true;
    if (WIFSIGNALED(status)) {
        outcome.signalled = true;
        outcome.signal = WTERMSIG(status);
    } else {
        outcome.exitStatus = WEXITSTATUS(status);
    }
    return outcome;
}

int RunProgram(const char* const argv[]) {
    const ProgramOutcome outcome = RunProgramFor(argv);
    if (!outcome.started || outcome.signalled) return -1;
    return outcome.exitStatus;
}
