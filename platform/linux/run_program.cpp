// posix_spawnp looks the name up on PATH as execvp does; the arguments are passed as they are.
// The child starts with no signal blocked: a service thread runs with SIGTERM blocked, and a
// helper must not inherit that.
#include "platform/linux/run_program.h"

#include <signal.h>
#include <spawn.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

extern char** environ;

namespace {

// Spawns argv with the given file actions (or none) and the signal mask cleared.
int Spawn(const char* const argv[], const posix_spawn_file_actions_t* actions, pid_t& child) {
    posix_spawnattr_t attributes;
    int error = posix_spawnattr_init(&attributes);
    if (error != 0) return error;
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    error = posix_spawnp(&child, argv[0], actions, &attributes, const_cast<char* const*>(argv),
                         environ);
    posix_spawnattr_destroy(&attributes);
    return error;
}

void Wait(pid_t child, ProgramOutcome& outcome) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            outcome.error = errno;
            return;
        }
    }
    outcome.started = true;
    if (WIFSIGNALED(status)) {
        outcome.signalled = true;
        outcome.signal = WTERMSIG(status);
    } else {
        outcome.exitStatus = WEXITSTATUS(status);
    }
}

}  // namespace

ProgramOutcome RunProgramFor(const char* const argv[]) {
    ProgramOutcome outcome;
    pid_t child = 0;
    outcome.error = Spawn(argv, nullptr, child);
    if (outcome.error == 0) Wait(child, outcome);
    return outcome;
}

ProgramOutcome RunProgramOutput(const char* const argv[], std::string& output, size_t limit) {
    ProgramOutcome outcome;
    output.clear();
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        outcome.error = errno;
        return outcome;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    outcome.error = Spawn(argv, &actions, child);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (outcome.error == 0) {
        char buffer[4096];
        for (;;) {
            const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
            if (got < 0 && errno == EINTR) continue;
            if (got <= 0) break;
            const size_t room = limit - output.size();
            const size_t take = static_cast<size_t>(got);
            output.append(buffer, take < room ? take : room);
        }
        Wait(child, outcome);
    }
    close(pipeFds[0]);
    return outcome;
}

int RunProgram(const char* const argv[]) {
    const ProgramOutcome outcome = RunProgramFor(argv);
    if (!outcome.started || outcome.signalled) return -1;
    return outcome.exitStatus;
}
