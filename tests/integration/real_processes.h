// Real processes for the tests of the process probe: children run from copies of a system
// program or from scripts, and a module that scans the machine's real process list.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/linux/processes.h"
#include "scheduler/step_calls.h"
#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"
#include "tests/integration/scratch_directory.h"
#include "tests/unit/log_lines.h"

extern char** environ;

inline const std::string kLogPath = "/opt/vespera/vespera.log";

// A child process running a copy of `program` named `name` in `dir`; killed and reaped at the end.
class Child {
public:
    Child(const ScratchDirectory& dir, const std::string& program, const std::string& name,
          std::vector<std::string> args)
        : path_(dir / name) {
        std::error_code error;
        std::filesystem::copy_file(program, path_, error);
        if (error) return;
        args.insert(args.begin(), path_);
        Spawn(path_, args);
    }
    // A child that runs the file `path` with the argument vector `argv`, argv[0] included.
    Child(const std::string& path, std::vector<std::string> argv) { Spawn(path, argv); }
    ~Child() { End(); }

    // Kills the child's process group and reaps every process of it, so that none is left in the
    // process list: a script's shell forks its commands, and a fork killed before its exec would
    // stay a zombie that bears the script's name. The test is their subreaper (see Spawn), so the
    // group's orphans come to it.
    void End() {
        if (pid_ == 0) return;
        kill(-pid_, SIGKILL);
        int status;
        while (waitpid(-pid_, &status, 0) > 0 || errno == EINTR) {}
        pid_ = 0;
    }
    // Waits until the child has exited but leaves it unreaped: it stays in /proc as a zombie.
    bool AwaitZombie() {
        siginfo_t info{};
        return waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOWAIT) == 0;
    }
    void RemoveFile() { std::filesystem::remove(path_); }
    pid_t pid() const { return pid_; }

private:
    void Spawn(const std::string& path, std::vector<std::string>& args) {
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        // What the child's processes leave behind when it ends comes to this process, not to
        // the machine's first process, which may never reap it.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
        // A process group of its own, so that ending it ends what a script started too.
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        posix_spawnattr_setpgroup(&attributes, 0);
        if (posix_spawn(&pid_, path.c_str(), nullptr, &attributes, argv.data(), environ) != 0)
            pid_ = 0;
        posix_spawnattr_destroy(&attributes);
        if (pid_ != 0) AwaitArguments();
    }
    // posix_spawn returns while the kernel may still be laying out the new program's arguments:
    // until it has, the process shows none. Waits (at most 5 s) until they show or it has ended.
    void AwaitArguments() const {
        const std::string path = "/proc/" + std::to_string(pid_) + "/cmdline";
        for (int i = 0; i < 5000; ++i) {
            std::ifstream in(path);
            if (in.get() != std::char_traits<char>::eof()) return;
            if (LeaderEnded()) return;  // its arguments went with its main thread
            siginfo_t info{};
            if (waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
                info.si_pid == pid_)
                return;
            usleep(1000);
        }
    }

    // Whether the child's main thread has ended (its state Z) while the process may run on.
    bool LeaderEnded() const {
        std::ifstream stat("/proc/" + std::to_string(pid_) + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        return close != std::string::npos && line.compare(close, 4, ") Z ") == 0;
    }

    std::string path_;
    pid_t pid_ = 0;
};

// The program whose main thread ends while a worker runs on (tests/helpers/leader_exits.cpp).
inline const std::string kLeaderExitsHelper = VESPERA_LEADER_EXITS_HELPER;

// Waits (at most 5 s) until the thread group leader of `pid` has ended while another of its
// threads runs: the leader's state is Z and the process has a second thread.
inline bool AwaitLeaderGone(pid_t pid) {
    const std::string proc = "/proc/" + std::to_string(pid);
    for (int i = 0; i < 5000; ++i) {
        std::ifstream stat(proc + "/stat");
        std::string line;
        std::getline(stat, line);
        const size_t close = line.rfind(')');
        size_t threads = 0;
        std::error_code error;
        for (auto it = std::filesystem::directory_iterator(proc + "/task", error);
             !error && it != std::filesystem::directory_iterator(); it.increment(error))
            ++threads;
        if (close != std::string::npos && line.compare(close, 4, ") Z ") == 0 && threads >= 2)
            return true;
        usleep(1000);
    }
    return false;
}

// Writes an executable file holding `text`.
inline bool WriteScript(const std::string& path, const std::string& text) {
    {
        std::ofstream out(path);
        if (!(out << text)) return false;
    }
    std::error_code error;
    std::filesystem::permissions(path, std::filesystem::perms::owner_all, error);
    return !error;
}

// The fakes, except for the real process list; the module steps with `calls`.
struct RealProcesses {
    explicit RealProcesses(const char* slot, StepCalls& calls = ModuleStepCalls::Shared())
        : module(os, calls) {
        std::snprintf(module.settings.ProcName[0], kNameSize, "%s", slot);
        module.settings.ProcNameCount = 1;
        module.OpenLog(DBG);
    }
    std::vector<LoggedMessage> Lines() { return LoggedMessages(fake.files, kLogPath); }

    FakePlatform fake;
    LinuxProcesses processes;
    Platform os{fake.clock,    fake.runtime,    fake.profile,  fake.files,   fake.registry,
                fake.services, fake.dispatcher, fake.eventLog, fake.console, fake.power,
                processes,     fake.icmp,       fake.messages, fake.strings, fake.text,
                fake.dialogs,  fake.com, fake.loadCounters,        /*instance=*/1};
    ServiceModule module;  // made with the platform above and the calls given
};
