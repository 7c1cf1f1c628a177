// The /proc process facility on this machine, alone and under CheckProcesses: real children
// run from copies of a system program under distinctive names.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/linux/processes.h"
#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"
#include "tests/integration/real_processes.h"
#include "tests/integration/scratch_directory.h"
#include "tests/unit/log_lines.h"
#include "text/ascii_case.h"

namespace {

const LoggedMessage kStopped{"LOG", "process_probe.cpp",
                             "     LapTime=[  0,  0, 0] --- All process stopped!"};

LoggedMessage UnderExecute(const std::string& slot) {
    return {"LOG", "process_probe.cpp",
            "     LapTime=[  0,  0, 0] --- [" + slot + "] Under execute!"};
}

std::vector<uint32_t> ListProcesses(LinuxProcesses& processes, uint32_t capacity) {
    std::vector<uint32_t> ids(capacity);
    uint32_t bytes = 0;
    if (!processes.EnumProcesses(ids.data(), capacity * 4, bytes)) return {};
    ids.resize(bytes / 4);
    return ids;
}

TEST(LinuxProcessProbe, ARunningChildIsFoundUntilItEnds) {
    const std::string tag = std::to_string(getpid());
    struct Case {
        const char* what;
        std::string name;
        bool removeFile;
    };
    const Case cases[] = {
        {"a plain name", "vsp-sleeper-" + tag, false},
        {"a name in mixed case", "Vsp-Sleeper-" + tag + ".BIN", false},
        {"a name of 32 characters or more, cut to 31",
         "vsp-sleeper-with-a-name-far-too-long-" + tag, false},
        {"an executable removed while it runs", "vsp-removed-" + tag, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory dir;
        ASSERT_TRUE(dir.ok());
        Child child(dir, "/bin/sleep", c.name, {"60"});
        ASSERT_NE(child.pid(), 0);
        if (c.removeFile) child.RemoveFile();
        const std::string slot = LowerAscii(c.name.substr(0, 31));

        RealProcesses running(slot.c_str());
        EXPECT_TRUE(running.module.CheckProcesses());
        EXPECT_EQ(running.Lines(), std::vector<LoggedMessage>{UnderExecute(slot)});

        child.End();
        RealProcesses ended(slot.c_str());
        EXPECT_FALSE(ended.module.CheckProcesses());
        EXPECT_EQ(ended.Lines(), std::vector<LoggedMessage>{kStopped});
    }
}

constexpr char kPython[] = "/usr/bin/python3";

// Real scripts, listed by their names, with an interpreter as their executable. Each script runs
// a command after its pause, so that the shell does not hand its process over to the pause.
TEST(LinuxProcessProbe, AScriptIsFoundByTheNameItWasStartedWith) {
    const std::string tag = std::to_string(getpid());
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string shell = dir / ("vsp-" + tag + ".sh");
    const std::string longShell = dir / ("vsp-nightly-backup-" + tag + ".sh");
    const std::string forking = dir / ("vsp-fork-" + tag + ".sh");
    const std::string python = dir / ("vsp-job-" + tag + ".py");
    const std::string pythonLong = dir / ("vsp-python-job-with-a-long-name-" + tag);
    ASSERT_TRUE(WriteScript(shell, "#!/bin/sh\nsleep 60\nexit 0\n"));
    ASSERT_TRUE(WriteScript(longShell, "#!/bin/sh\nsleep 60\nexit 0\n"));
    // A subshell: a fork of the script's shell that bears the script's name and never execs.
    ASSERT_TRUE(WriteScript(forking, "#!/bin/sh\n(sleep 60; exit 0) &\nsleep 60\nexit 0\n"));
    ASSERT_TRUE(WriteScript(python, "import time\ntime.sleep(60)\n"));
    ASSERT_TRUE(WriteScript(pythonLong, "#!/usr/bin/python3\nimport time\ntime.sleep(60)\n"));
    const bool hasPython = std::filesystem::exists(kPython);

    struct Case {
        const char* what;
        std::string path;  // the file executed
        std::vector<std::string> argv;
        std::string listed;  // as the settings reader keeps it
    };
    const Case cases[] = {
        {"a shell script run through its #! line",
         shell,
         {shell},
         std::filesystem::path(shell).filename().string()},
        {"a shell script with a name longer than 15 characters",
         longShell,
         {longShell},
         std::filesystem::path(longShell).filename().string()},
        {"a shell script whose shell forks a subshell",
         forking,
         {forking},
         std::filesystem::path(forking).filename().string()},
        {"a shell script after an option of its interpreter",
         "/bin/sh",
         {"sh", "-e", shell},
         std::filesystem::path(shell).filename().string()},
        {"a Python script given to the interpreter",
         kPython,
         {"python3", "-u", python},
         std::filesystem::path(python).filename().string()},
        {"a Python script with a long name through its #! line",
         pythonLong,
         {pythonLong},
         std::filesystem::path(pythonLong).filename().string().substr(0, 31)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.path == kPython && !hasPython) continue;
        Child child(c.path, c.argv);
        ASSERT_NE(child.pid(), 0);
        RealProcesses running(c.listed.c_str());
        EXPECT_TRUE(running.module.CheckProcesses());
        EXPECT_EQ(running.Lines(), std::vector<LoggedMessage>{UnderExecute(c.listed)});

        child.End();
        RealProcesses ended(c.listed.c_str());
        EXPECT_FALSE(ended.module.CheckProcesses());
        EXPECT_EQ(ended.Lines(), std::vector<LoggedMessage>{kStopped});
    }
}

TEST(LinuxProcessProbe, AnOptionOfAnInterpreterDoesNotNameIt) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string script = dir / ("vsp-option-" + std::to_string(getpid()) + ".sh");
    ASSERT_TRUE(WriteScript(script, "#!/bin/sh\nsleep 60\nexit 0\n"));
    Child child("/bin/sh", {"sh", "-e", script});
    ASSERT_NE(child.pid(), 0);
    RealProcesses option("-e");
    EXPECT_FALSE(option.module.CheckProcesses());
    EXPECT_EQ(option.Lines(), std::vector<LoggedMessage>{kStopped});
    // The same process, still running, by the script after the option.
    const std::string name = std::filesystem::path(script).filename().string();
    RealProcesses named(name.c_str());
    EXPECT_TRUE(named.module.CheckProcesses());
}

// A process that renames itself: only the kernel's command name, its first 15 characters, names
// it; its executable and its arguments do not.
TEST(LinuxProcessProbe, AProgramIsFoundByTheCommandNameItGaveItself) {
    if (!std::filesystem::exists(kPython)) GTEST_SKIP() << "no " << kPython;
    const std::string listed = "vsp-renamed-program-" + std::to_string(getpid());
    const std::string code =
        "import ctypes, sys, time\n"
        "ctypes.CDLL(None).prctl(15, sys.argv[1].encode())\n"
        "print(flush=True)\n"
        "time.sleep(60)\n";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, ready[1], 1);
    posix_spawn_file_actions_addclose(&actions, ready[0]);
    std::string self = kPython, dashC = "-c", name = listed.substr(0, 15);
    char* argv[] = {self.data(), dashC.data(), const_cast<char*>(code.c_str()), name.data(),
                    nullptr};
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, kPython, &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(ready[1]);
    char line = 0;
    const bool renamed = read(ready[0], &line, 1) == 1;  // the child has renamed itself
    close(ready[0]);

    RealProcesses probe(listed.c_str());
    const bool found = probe.module.CheckProcesses();
    const std::vector<LoggedMessage> lines = probe.Lines();
    kill(pid, SIGKILL);
    int status;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(renamed);
    EXPECT_TRUE(found);
    EXPECT_EQ(lines, std::vector<LoggedMessage>{UnderExecute(listed)});
}

TEST(LinuxProcesses, TheNamesAreThoseOfTheRunningProgram) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string name = "vsp-named-program-" + std::to_string(getpid());
    Child child(dir, "/bin/sleep", name, {"60"});
    ASSERT_NE(child.pid(), 0);
    LinuxProcesses processes;
    ProcessNames names;
    ASSERT_EQ(processes.ReadNames(static_cast<uint32_t>(child.pid()), names), ProcessRead::Read);
    EXPECT_EQ(std::string(names.image), name);
    EXPECT_EQ(names.imageError, 0u);
    EXPECT_EQ(std::string(names.command), name.substr(0, 15));
    const std::string whole = dir / name + '\0' + "60" + '\0';
    EXPECT_EQ(std::string(names.arguments, names.argumentsLength), whole);
}

// A process whose main thread has called pthread_exit while a worker runs on: the leader is a
// zombie, its exe link and arguments are gone, and the process runs its program still. It is
// read through the live thread, by every name it goes by; once its last thread has ended and it
// waits to be reaped, it is a real zombie and runs no program.
TEST(LinuxProcessProbe, AThreadGroupWhoseLeaderHasEndedIsReadThroughALiveThread) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string tag = std::to_string(getpid());
    const std::string name = "vsp-leader-gone-" + tag;
    const std::string script = "vsp-leader-job-" + tag + ".py";
    Child child(dir, kLeaderExitsHelper, name, {"-q", script});
    ASSERT_NE(child.pid(), 0);
    ASSERT_TRUE(AwaitLeaderGone(child.pid()));

    LinuxProcesses processes;
    ProcessNames names;
    ASSERT_EQ(processes.ReadNames(static_cast<uint32_t>(child.pid()), names), ProcessRead::Read);
    EXPECT_EQ(std::string(names.image), name);
    EXPECT_EQ(std::string(names.command), name.substr(0, 15));
    const std::string whole = dir / name + '\0' + "-q" + '\0' + script + '\0';
    EXPECT_EQ(std::string(names.arguments, names.argumentsLength), whole);

    for (const std::string& listed : {name, name.substr(0, 31), script}) {
        SCOPED_TRACE(listed);
        RealProcesses probe(LowerAscii(listed.substr(0, 31)).c_str());
        EXPECT_TRUE(probe.module.CheckProcesses());
        EXPECT_EQ(probe.Lines(),
                  std::vector<LoggedMessage>{UnderExecute(LowerAscii(listed.substr(0, 31)))});
    }

    // The worker ends on SIGTERM: the process is a real zombie, until reaped.
    kill(child.pid(), SIGTERM);
    ASSERT_TRUE(child.AwaitZombie());
    EXPECT_EQ(processes.ReadNames(static_cast<uint32_t>(child.pid()), names),
              ProcessRead::NoProgram);
    RealProcesses zombie(LowerAscii(name.substr(0, 31)).c_str());
    EXPECT_FALSE(zombie.module.CheckProcesses());
    EXPECT_EQ(zombie.Lines(), std::vector<LoggedMessage>{kStopped});
}

// Another user's process, looked at without the privilege to trace it: its exe link is refused,
// and it is named by its command name and arguments, which everyone may read.
TEST(LinuxProcessProbe, AProcessWhoseExecutableIsRefusedIsNamedByItsStartNames) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, to look at its process as another user";
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string name = "vsp-refused-" + std::to_string(getpid());
    Child child(dir, "/bin/sleep", name, {"60"});
    ASSERT_NE(child.pid(), 0);
    const pid_t looker = fork();
    ASSERT_GE(looker, 0);
    if (looker == 0) {
        // The child answers by its exit code: 0 when every expectation holds.
        if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
        LinuxProcesses processes;
        ProcessNames names;
        if (processes.ReadNames(static_cast<uint32_t>(child.pid()), names) != ProcessRead::Read)
            _exit(11);
        if (names.image[0] != '\0') _exit(12);
        if (std::string(names.command) != name.substr(0, 15)) _exit(13);
        if (std::string(names.arguments, names.argumentsLength) != dir / name + '\0' + "60" + '\0')
            _exit(14);
        RealProcesses probe(name.c_str());
        _exit(probe.module.CheckProcesses() ? 0 : 15);
    }
    int status = 0;
    ASSERT_EQ(waitpid(looker, &status, 0), looker);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(LinuxProcessProbe, ARealZombieAndAKernelThreadRunNoProgram) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string name = "vsp-zombie-" + std::to_string(getpid());
    Child child(dir, "/bin/true", name, {});
    ASSERT_NE(child.pid(), 0);
    ASSERT_TRUE(child.AwaitZombie());

    LinuxProcesses processes;
    ProcessNames names;
    EXPECT_EQ(processes.ReadNames(static_cast<uint32_t>(child.pid()), names),
              ProcessRead::NoProgram);
    EXPECT_EQ(processes.ReadNames(2, names), ProcessRead::NoProgram);  // kthreadd

    RealProcesses probe(name.c_str());
    EXPECT_FALSE(probe.module.CheckProcesses());
    EXPECT_EQ(probe.Lines(), std::vector<LoggedMessage>{kStopped});
}

// Each process is listed, by the list and by the visit, which can end early.
TEST(LinuxProcesses, TheListHoldsThisProcessAndItsChild) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    Child child(dir, "/bin/sleep", "vsp-listed", {"60"});
    ASSERT_NE(child.pid(), 0);
    LinuxProcesses processes;
    const std::vector<uint32_t> ids = ListProcesses(processes, 1u << 16);
    for (pid_t pid : {getpid(), child.pid()})
        EXPECT_NE(std::find(ids.begin(), ids.end(), static_cast<uint32_t>(pid)), ids.end()) << pid;
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 0u), 0);

    struct Collect final : ProcessVisitor {
        bool Visit(uint32_t id) override {
            seen.push_back(id);
            return id != stopAt;
        }
        uint32_t stopAt = 0;
        std::vector<uint32_t> seen;
    };
    Collect all;
    ASSERT_TRUE(processes.VisitProcesses(all));
    for (pid_t pid : {getpid(), child.pid()})
        EXPECT_NE(std::find(all.seen.begin(), all.seen.end(), static_cast<uint32_t>(pid)),
                  all.seen.end())
            << pid;
    Collect part;
    part.stopAt = static_cast<uint32_t>(getpid());
    ASSERT_TRUE(processes.VisitProcesses(part));
    ASSERT_FALSE(part.seen.empty());
    EXPECT_EQ(part.seen.back(), part.stopAt);
}

TEST(LinuxProcesses, AListThatFillsTheBufferStopsAtItsEnd) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    Child child(dir, "/bin/sleep", "vsp-filler", {"60"});  // at least two processes exist
    ASSERT_NE(child.pid(), 0);
    LinuxProcesses processes;
    const std::vector<uint32_t> all = ListProcesses(processes, 1u << 16);
    ASSERT_GE(all.size(), 2u);
    uint32_t ids[3] = {0, 0, 0xDEADBEEF};
    uint32_t bytes = 0;
    ASSERT_TRUE(processes.EnumProcesses(ids, 8, bytes));
    EXPECT_EQ(bytes, 8u);
    EXPECT_NE(ids[0], 0u);
    EXPECT_NE(ids[1], 0u);
    EXPECT_EQ(ids[2], 0xDEADBEEFu);
}

// The executable of process `pid` as the kernel shows it through any of its threads, the leader
// first; empty when none shows one (a kernel thread, a zombie, a process that has ended).
std::string ExecutableOfAnyThread(const std::filesystem::path& process) {
    std::error_code error;
    std::string exe = std::filesystem::read_symlink(process / "exe", error);
    if (!error) return exe;
    for (auto it = std::filesystem::directory_iterator(process / "task", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error)) {
        std::error_code unread;
        exe = std::filesystem::read_symlink(it->path() / "exe", unread);
        if (!unread) return exe;
    }
    return "";
}

// The folded names that process `process` goes by now, as the kernel shows them: its command
// name and its executable's base name (cut to 31 characters); none when it runs no program.
std::vector<std::string> NamesNow(const std::filesystem::path& process) {
    std::string base = std::filesystem::path(ExecutableOfAnyThread(process)).filename().string();
    std::ifstream comm(process / "comm");
    std::string command;
    if (base.empty() || !std::getline(comm, command)) return {};
    const std::string deleted = " (deleted)";
    if (base.size() > deleted.size() && base.ends_with(deleted))
        base.resize(base.size() - deleted.size());
    return {LowerAscii(command), LowerAscii(base.substr(0, 31))};
}

// The real oracle: the machine's own processes, with a thread group whose leader has ended among
// them. Each process that runs a program (the kernel shows an executable through one of its
// threads) is found by its own command name and by its executable's base name, as the kernel
// reports them in /proc, whatever its shape.
TEST(LinuxProcessProbe, EveryProgramOfTheMachineIsFoundByItsOwnNames) {
    constexpr size_t kNamesTried = 40;
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    // A name longer than the kernel keeps for a command name: the two names differ.
    Child leaderGone(dir, kLeaderExitsHelper, "Vsp-Oracle-Leader-" + std::to_string(getpid()), {});
    ASSERT_NE(leaderGone.pid(), 0);
    ASSERT_TRUE(AwaitLeaderGone(leaderGone.pid()));

    std::vector<std::pair<pid_t, std::string>> names;  // distinct names, with their process
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
        const bool ours = std::stoi(pid) == leaderGone.pid();
        for (const std::string& listed : NamesNow(entry.path())) {
            const bool known = std::any_of(names.begin(), names.end(),
                                           [&](const auto& seen) { return seen.second == listed; });
            if (!listed.empty() && !known && (ours || names.size() < kNamesTried))
                names.push_back({std::stoi(pid), listed});
        }
    }
    ASSERT_GE(names.size(), 4u);
    ASSERT_EQ(std::count_if(names.begin(), names.end(),
                            [&](const auto& seen) { return seen.first == leaderGone.pid(); }),
              2);
    for (const auto& [pid, listed] : names) {
        SCOPED_TRACE(std::to_string(pid) + " " + listed);
        RealProcesses probe(listed.c_str());
        const bool found = probe.module.CheckProcesses();
        // A process that has ended or changed its names meanwhile is passed over.
        const std::vector<std::string> now = NamesNow("/proc/" + std::to_string(pid));
        if (!found && std::find(now.begin(), now.end(), listed) == now.end()) continue;
        EXPECT_TRUE(found);
    }
}

TEST(LinuxProcesses, AProcessThatDoesNotExistHasEnded) {
    std::ifstream limit("/proc/sys/kernel/pid_max");
    uint32_t pidMax = 0;
    ASSERT_TRUE(limit >> pidMax);
    LinuxProcesses processes;
    ProcessNames names;
    EXPECT_EQ(processes.ReadNames(pidMax, names), ProcessRead::Ended);  // pids stay below it
    EXPECT_EQ(processes.ReadNames(0, names), ProcessRead::Ended);
}

}  // namespace
