// The /proc process facility on this machine, alone and under CheckProcesses: real children
// run from copies of a system program under distinctive names.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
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
#include "tests/integration/scratch_directory.h"
#include "tests/unit/log_lines.h"

extern char** environ;

namespace {

const std::string kLogPath = "/opt/vespera/vespera.log";

// A child process running a copy of `program` named `name` in `dir`; killed and reaped at the end.
class Child {
public:
    Child(const ScratchDirectory& dir, const std::string& program, const std::string& name,
          std::vector<std::string> args)
        : path_(dir / name) {
        std::error_code error;
        std::filesystem::copy_file(program, path_, error);
        if (error) return;
        std::vector<char*> argv{path_.data()};
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, path_.c_str(), nullptr, nullptr, argv.data(), environ) != 0) pid_ = 0;
    }
    ~Child() { End(); }

    // Kills the child and reaps it, so it leaves the process list.
    void End() {
        if (pid_ == 0) return;
        kill(pid_, SIGKILL);
        int status;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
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
    std::string path_;
    pid_t pid_ = 0;
};

// The fakes, except for the real process list.
struct RealProcesses {
    explicit RealProcesses(const char* slot) {
        std::snprintf(module.settings.ProcName[0], kNameSize, "%s", slot);
        module.settings.ProcNameCount = 1;
        module.OpenLog(DBG);
    }
    std::vector<LoggedMessage> Lines() { return LoggedMessages(fake.files, kLogPath); }

    FakePlatform fake;
    LinuxProcesses processes;
    Platform os{fake.clock,    fake.runtime,  fake.profile,  fake.files,    fake.registry,
                fake.services, fake.dispatcher, fake.eventLog, fake.console, fake.power,
                processes,     fake.icmp,     fake.messages, fake.strings,  fake.text,
                fake.dialogs,  fake.com,      /*instance=*/1};
    ServiceModule module{os};
};

const LoggedMessage kStopped{"LOG", "process_probe.cpp",
                             "     LapTime=[  0,  0, 0] --- All process stopped!"};

LoggedMessage UnderExecute(const std::string& slot) {
    return {"LOG", "process_probe.cpp", "     LapTime=[  0,  0, 0] --- [" + slot + "] Under execute!"};
}

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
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
        {"a name of 32 characters or more, cut to 31", "vsp-sleeper-with-a-name-far-too-long-" + tag, false},
        {"an executable removed while it runs", "vsp-removed-" + tag, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory dir;
        ASSERT_TRUE(dir.ok());
        Child child(dir, "/bin/sleep", c.name, {"60"});
        ASSERT_NE(child.pid(), 0);
        if (c.removeFile) child.RemoveFile();
        const std::string slot = Lower(c.name.substr(0, 31));

        RealProcesses running(slot.c_str());
        EXPECT_TRUE(running.module.CheckProcesses());
        EXPECT_EQ(running.Lines(), std::vector<LoggedMessage>{UnderExecute(slot)});

        child.End();
        RealProcesses ended(slot.c_str());
        EXPECT_FALSE(ended.module.CheckProcesses());
        EXPECT_EQ(ended.Lines(), std::vector<LoggedMessage>{kStopped});
    }
}

TEST(LinuxProcessProbe, AProcessWhoseExecutableCannotBeReadIsSkippedSilently) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string name = "vsp-zombie-" + std::to_string(getpid());
    Child child(dir, "/bin/true", name, {});
    ASSERT_NE(child.pid(), 0);
    ASSERT_TRUE(child.AwaitZombie());

    LinuxProcesses processes;
    const Handle process = processes.OpenProcess(0x0410, static_cast<uint32_t>(child.pid()));
    ASSERT_NE(process, 0u);
    Handle module = 0;
    EXPECT_FALSE(processes.FirstModule(process, module));
    EXPECT_NE(processes.LastError(), 0u);
    processes.CloseHandle(process);

    RealProcesses probe(name.c_str());
    EXPECT_FALSE(probe.module.CheckProcesses());
    EXPECT_EQ(probe.Lines(), std::vector<LoggedMessage>{kStopped});
}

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

TEST(LinuxProcesses, AProcessThatDoesNotExistCannotBeOpened) {
    std::ifstream limit("/proc/sys/kernel/pid_max");
    uint32_t pidMax = 0;
    ASSERT_TRUE(limit >> pidMax);
    LinuxProcesses processes;
    EXPECT_EQ(processes.OpenProcess(0x0410, pidMax), 0u);  // pids stay below pid_max
    EXPECT_EQ(processes.LastError(), static_cast<uint32_t>(ENOENT));
}

TEST(LinuxProcesses, TheBaseNameIsTheExecutablesFileNameCutToTheBuffer) {
    const std::string own = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    ASSERT_GE(own.size(), 8u);
    struct Case {
        uint32_t size;
        std::string expected;
    };
    const Case cases[] = {{256, own}, {static_cast<uint32_t>(own.size() + 1), own},
                          {8, own.substr(0, 7)}};
    LinuxProcesses processes;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const Handle process = processes.OpenProcess(0x0410, static_cast<uint32_t>(getpid()));
        ASSERT_NE(process, 0u);
        Handle module = 0;
        ASSERT_TRUE(processes.FirstModule(process, module));
        std::vector<char> name(c.size, 'x');
        EXPECT_EQ(processes.GetModuleBaseName(process, module, name.data(), c.size),
                  c.expected.size());
        EXPECT_EQ(std::string(name.data()), c.expected);
        processes.CloseHandle(process);
    }
}

}  // namespace
