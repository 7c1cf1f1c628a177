// LinuxConsole: the stdio streams of the process.
#include "platform/linux/console.h"

#include <pthread.h>
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <thread>

namespace {

sigset_t StopSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGHUP);
    return set;
}

}  // namespace

void LinuxConsole::WriteOut(const char* text) {
    std::fputs(text, stdout);
    std::fflush(stdout);
}

void LinuxConsole::WriteErr(const char* text) {
    std::fputs(text, stderr);
    std::fflush(stderr);
}

// The signals are blocked on the calling thread, so every thread started later inherits the
// block and they reach only the waiting thread, which outlives the run and ends with the process.
void LinuxConsole::CatchStopRequests(void (*onStop)()) {
    std::signal(SIGPIPE, SIG_IGN);  // a closed output must not end the run
    const sigset_t signals = StopSignals();
    if (pthread_sigmask(SIG_BLOCK, &signals, nullptr) != 0) return;
    std::thread([signals, onStop] {
        for (;;) {
            int signal = 0;
            if (sigwait(&signals, &signal) == 0 && onStop != nullptr) onStop();
        }
    }).detach();
}
