// posix_spawnp looks the name up on PATH as execvp does; the arguments are passed as they are.
// The child starts with no signal blocked: a service thread runs with SIGTERM blocked, and a
// helper must not inherit that. The wait is a poll() over a pidfd of the child (or short slices
// where the kernel has none), the output pipe, and the eventfd that InterruptPrograms writes.
#include "platform/linux/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>

extern char** environ;

namespace {

// A pidfd cannot be had on kernels before 5.3: the wait then looks this often.
constexpr int kSliceMs = 10;

std::atomic<bool> stopped{false};

// The eventfd that InterruptPrograms writes, made once for the process.
int StopFd() {
    static const int fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    return fd;
}

int64_t NowMs() {
    struct timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// Spawns argv with the given file actions (or none), the signal mask cleared, in a process group
// of its own.
int Spawn(const char* const argv[], const posix_spawn_file_actions_t* actions, pid_t& child) {
    posix_spawnattr_t attributes;
    int error = posix_spawnattr_init(&attributes);
    if (error != 0) return error;
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);
    error = posix_spawnp(&child, argv[0], actions, &attributes, const_cast<char* const*>(argv),
                         environ);
    posix_spawnattr_destroy(&attributes);
    return error;
}

// Reaps the child, waiting for it: after the kill, or once it is known to have ended.
void Reap(pid_t child, ProgramOutcome& outcome) {
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            outcome.error = errno;
            return;
        }
    }
    outcome.started = true;
    if (outcome.timedOut || outcome.interrupted) return;
    if (WIFSIGNALED(status)) {
        outcome.signalled = true;
        outcome.signal = WTERMSIG(status);
    } else {
        outcome.exitStatus = WEXITSTATUS(status);
    }
}

// One run in progress: its child, its deadline, and what may end the wait early.
class Run {
public:
    Run(pid_t child, uint32_t limitMs, OnStop onStop)
        : child_(child),
          deadline_(NowMs() + limitMs),
          onStop_(onStop),
          pidFd_(static_cast<int>(syscall(SYS_pidfd_open, child, 0))) {}
    ~Run() {
        if (pidFd_ >= 0) close(pidFd_);
    }
    Run(const Run&) = delete;
    Run& operator=(const Run&) = delete;

    // Waits until `fd` (or -1 for none) is readable, the child ends, the limit passes or a stop
    // comes. True when `fd` is readable; false when the wait is over for another reason, with
    // the child killed when it was the limit or the stop.
    bool WaitFor(int fd) {
        for (;;) {
            if (onStop_ == OnStop::Interrupt && stopped.load())
                return Kill(&ProgramOutcome::interrupted);
            const int64_t left = deadline_ - NowMs();
            if (left <= 0) return Kill(&ProgramOutcome::timedOut);
            struct pollfd fds[3];
            nfds_t count = 0;
            const int stopAt = Add(fds, count, onStop_ == OnStop::Interrupt ? StopFd() : -1);
            const int fdAt = Add(fds, count, fd);
            const int childAt = Add(fds, count, pidFd_);
            int wait = left > INT32_MAX ? INT32_MAX : static_cast<int>(left);
            if (pidFd_ < 0 && fd < 0 && wait > kSliceMs) wait = kSliceMs;
            const int ready = poll(fds, count, wait);
            if (ready < 0 && errno != EINTR) return Kill(&ProgramOutcome::timedOut);
            if (ready <= 0) {
                if (fd < 0 && pidFd_ < 0 && Ended()) return false;
                continue;
            }
            if (stopAt >= 0 && fds[stopAt].revents != 0) continue;  // seen at the loop's top
            if (fdAt >= 0 && fds[fdAt].revents != 0) return true;
            if (childAt >= 0 && fds[childAt].revents != 0) return false;
        }
    }
    // Waits for the child's end within the limit.
    void WaitForEnd() {
        if (!outcome.timedOut && !outcome.interrupted) WaitFor(-1);
        Reap(child_, outcome);
    }

    ProgramOutcome outcome;

private:
    static int Add(struct pollfd* fds, nfds_t& count, int fd) {
        if (fd < 0) return -1;
        fds[count] = {fd, POLLIN, 0};
        return static_cast<int>(count++);
    }
    // True when the child has ended; it stays unreaped until Reap.
    bool Ended() {
        siginfo_t info = {};
        return waitid(P_PID, static_cast<id_t>(child_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
               info.si_pid == child_;
    }
    bool Kill(bool ProgramOutcome::*why) {
        outcome.*why = true;
        kill(-child_, SIGKILL);
        kill(child_, SIGKILL);  // should the group not have been made
        return false;
    }

    pid_t child_;
    int64_t deadline_;
    OnStop onStop_;
    int pidFd_;
};

}  // namespace

ProgramOutcome RunProgramFor(const char* const argv[], uint32_t limitMs, OnStop onStop) {
    ProgramOutcome refused;
    if (onStop == OnStop::Interrupt && stopped.load()) {
        refused.interrupted = true;
        return refused;
    }
    pid_t child = 0;
    refused.error = Spawn(argv, nullptr, child);
    if (refused.error != 0) return refused;
    Run run(child, limitMs, onStop);
    run.WaitForEnd();
    return run.outcome;
}

ProgramOutcome RunProgramOutput(const char* const argv[], std::string& output, size_t limit,
                                uint32_t limitMs) {
    ProgramOutcome refused;
    output.clear();
    if (stopped.load()) {
        refused.interrupted = true;
        return refused;
    }
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        refused.error = errno;
        return refused;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t child = 0;
    refused.error = Spawn(argv, &actions, child);
    posix_spawn_file_actions_destroy(&actions);
    close(pipeFds[1]);
    if (refused.error != 0) {
        close(pipeFds[0]);
        return refused;
    }
    Run run(child, limitMs, OnStop::Interrupt);
    char buffer[4096];
    while (run.WaitFor(pipeFds[0])) {
        const ssize_t got = read(pipeFds[0], buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        const size_t room = limit - output.size();
        const size_t take = static_cast<size_t>(got);
        output.append(buffer, take < room ? take : room);
    }
    run.WaitForEnd();
    close(pipeFds[0]);
    return run.outcome;
}

int RunProgram(const char* const argv[], uint32_t limitMs) {
    const ProgramOutcome outcome = RunProgramFor(argv, limitMs, OnStop::Continue);
    if (!outcome.started || outcome.signalled || outcome.timedOut || outcome.interrupted) return -1;
    return outcome.exitStatus;
}

bool Succeeded(const ProgramOutcome& outcome) {
    return outcome.started && !outcome.timedOut && !outcome.interrupted && !outcome.signalled &&
           outcome.exitStatus == 0;
}

void InterruptPrograms() {
    stopped.store(true);
    const uint64_t one = 1;
    const ssize_t written = write(StopFd(), &one, sizeof one);  // an eventfd does not fill up
    (void)written;
}
