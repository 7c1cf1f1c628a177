// Repeated scans of the real process list: a process that a scan kept as naming nothing is read
// again as soon as it runs another executable, or its id names a new process.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/integration/real_processes.h"

namespace {

// Waits (at most 5 s) until process `pid` runs an executable named `name`.
bool AwaitExecutable(pid_t pid, const std::string& name) {
    const std::string link = "/proc/" + std::to_string(pid) + "/exe";
    for (int i = 0; i < 5000; ++i) {
        std::error_code error;
        if (std::filesystem::read_symlink(link, error).filename() == name) return true;
        usleep(1000);
    }
    return false;
}

// A shell kept as naming nothing executes bash on the listed script: its arguments now name it.
TEST(LinuxKeptStartNames, AProcessThatRunsAnotherExecutableIsReadAgainAtOnce) {
    const std::string shell = std::filesystem::canonical("/bin/sh").filename().string();
    if (shell == std::filesystem::canonical("/bin/bash").filename().string())
        GTEST_SKIP() << "/bin/sh is bash here";
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string listed = "vsp-exec-" + std::to_string(getpid()) + ".sh";
    const std::string script = dir / listed, go = dir / "go";
    ASSERT_TRUE(WriteScript(script, "sleep 60\nexit 0\n"));
    ASSERT_EQ(mkfifo(go.c_str(), 0600), 0);
    // The paths follow the command, which is what the first argument rule looks at.
    Child child("/bin/sh", {"sh", "-c", "read line < \"$0\"; exec /bin/bash \"$1\"", go, script});
    ASSERT_NE(child.pid(), 0);
    ASSERT_TRUE(AwaitExecutable(child.pid(), shell));

    RealProcesses probe(listed.c_str());
    EXPECT_FALSE(probe.module.CheckProcesses(ProcessScan::Repeated));
    { std::ofstream(go) << "go\n"; }
    ASSERT_TRUE(AwaitExecutable(child.pid(), "bash"));
    EXPECT_TRUE(probe.module.CheckProcesses(ProcessScan::Repeated));
}

// Outcomes of the namespaced run, as its exit status.
enum ReuseOutcome { kFound = 0, kMissed = 1, kNoReuse = 2, kNoNamespace = 3 };

// In a pid namespace of its own, as its first process: a shell running `other` is kept as naming
// nothing; it ends, and a shell running `listed` is started with the same pid. The repeated scan
// after it must find it.
int ScanAReusedPid(const std::string& other, const std::string& listed) {
    if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
        mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        return kNoNamespace;
    Child first("/bin/sh", {"sh", other});
    const pid_t pid = first.pid();
    const std::string name = std::filesystem::path(listed).filename().string();
    RealProcesses probe(name.c_str());
    if (pid == 0 || probe.module.CheckProcesses(ProcessScan::Repeated)) return kNoReuse;
    first.End();
    // The shell's pause, left to this first process, keeps the shell's pid as its process group
    // until it is reaped too.
    while (waitpid(-1, nullptr, 0) > 0) {}
    // The next pid handed out follows the last one written here.
    std::ofstream("/proc/sys/kernel/ns_last_pid") << pid - 1 << '\n';
    Child second("/bin/sh", {"sh", listed});
    if (second.pid() != pid) return kNoReuse;
    return probe.module.CheckProcesses(ProcessScan::Repeated) ? kFound : kMissed;
}

TEST(LinuxKeptStartNames, AProcessWithTheIdOfAnEndedOneIsReadAgainAtOnce) {
    if (geteuid() != 0) GTEST_SKIP() << "a pid namespace needs root";
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string tag = std::to_string(getpid());
    const std::string other = dir / ("vsp-other-" + tag + ".sh");
    const std::string listed = dir / ("vsp-reused-" + tag + ".sh");
    ASSERT_TRUE(WriteScript(other, "sleep 60\nexit 0\n"));
    ASSERT_TRUE(WriteScript(listed, "sleep 60\nexit 0\n"));

    const pid_t outer = fork();
    ASSERT_GE(outer, 0);
    if (outer == 0) {
        // The child enters new pid and mount namespaces; its own child is their first process.
        if (unshare(CLONE_NEWPID | CLONE_NEWNS) != 0) _exit(kNoNamespace);
        const pid_t inner = fork();
        if (inner < 0) _exit(kNoNamespace);
        if (inner == 0) _exit(ScanAReusedPid(other, listed));
        int status = 0;
        waitpid(inner, &status, 0);
        _exit(WIFEXITED(status) ? WEXITSTATUS(status) : kNoNamespace);
    }
    int status = 0;
    ASSERT_EQ(waitpid(outer, &status, 0), outer);
    ASSERT_TRUE(WIFEXITED(status));
    const int outcome = WEXITSTATUS(status);
    ASSERT_NE(outcome, kNoNamespace) << "no pid namespace with its own /proc";
    ASSERT_NE(outcome, kNoReuse) << "the pid was not handed out again";
    EXPECT_EQ(outcome, kFound) << "the new process with the old pid was taken for the old one";
}

}  // namespace
