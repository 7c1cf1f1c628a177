// The wait of an extension with the real process list: a shell that runs a listed script in
// its own place (exec, the shape of `bash -c 'sleep N; backup.sh'`) keeps its pid and its
// executable, and only its command name and arguments change. The scan after that change sees
// the script, so the shutdown comes a whole WaitTime after the script ends, not sooner.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "tests/integration/real_processes.h"

namespace {

constexpr uint32_t kWaitTime = 3;
constexpr int kRounds = 3;

// The module's own probes; a shutdown step is only recorded.
struct RecordedShutdowns final : ModuleStepCalls {
    void ShutdownProc(ServiceModule&, int32_t kind) override { kinds.push_back(kind); }
    std::vector<int32_t> kinds;
};

// Waits (at most 5 s) until process `pid` has the command name `command`.
bool AwaitCommandName(pid_t pid, const std::string& command) {
    for (int i = 0; i < 5000; ++i) {
        std::ifstream in("/proc/" + std::to_string(pid) + "/comm");
        std::string line;
        if (std::getline(in, line) && line == command) return true;
        usleep(1000);
    }
    return false;
}

// Ticks until the extension decides for a shutdown (at most `limit` ticks); the ticks it took.
int TicksToShutdown(ServiceModule& module, int limit) {
    for (int tick = 1; tick <= limit; ++tick) {
        module.SchedulerTick();
        if (module.Mode == ModeShutdown) return tick;
    }
    return -1;
}

TEST(LinuxProcessWait, AScriptRunInPlaceOfItsShellIsSeenAndTheWaitBeginsAtItsEnd) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string listed = "vsp-backup-" + std::to_string(getpid()) + ".sh";
    const std::string script = dir / listed;
    const std::string start = dir / "start";
    const std::string done = dir / "done";
    // The script waits on a pipe that nobody opens; ending its process group ends it.
    ASSERT_TRUE(WriteScript(script, "#!/bin/bash\nread -r _ < \"$1\"\n"));
    ASSERT_EQ(mkfifo(start.c_str(), 0600), 0);
    ASSERT_EQ(mkfifo(done.c_str(), 0600), 0);

    RecordedShutdowns shutdowns;
    RealProcesses probe(listed.c_str(), shutdowns);
    ServiceModule& module = probe.module;
    module.settings.ShutdownTrigger = TriggerTime;
    module.settings.CheckCycle = 1;
    module.settings.WaitTime = kWaitTime;
    // Noon, outside the working hours (12:30 to 11:00).
    probe.fake.clock.Set(2026, 12, 22, 12, 0);
    module.settings.ShutdownTime = 1100;
    module.settings.StartTime = 1230;

    // Each round a new shell; the scans before its exec read it and find nothing listed.
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE(round);
        Child shell("/bin/bash",
                    {"bash", "-c", "read -r _ < \"$0\"; exec \"$1\" \"$2\"", start, script, done});
        ASSERT_NE(shell.pid(), 0);
        module.Mode = ModeExtend;
        module.extendMinutes = module.idleMinutes = 0;
        module.SchedulerTick();
        module.SchedulerTick();
        ASSERT_EQ(module.idleMinutes, 2u);

        {
            std::ofstream go(start);
            go << "\n";
        }
        ASSERT_TRUE(AwaitCommandName(shell.pid(), listed.substr(0, 15)));
        module.SchedulerTick();
        EXPECT_EQ(module.idleMinutes, 0u) << "the script was not seen";

        shell.End();
        EXPECT_EQ(TicksToShutdown(module, 10), static_cast<int>(kWaitTime) + 1);
        EXPECT_EQ(module.idleMinutes, kWaitTime + 1);
    }
    EXPECT_TRUE(shutdowns.kinds.empty());  // the decision only: no shutdown step ran
}

}  // namespace
