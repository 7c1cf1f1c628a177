// The Linux runtime and clock: what the process knows of itself, and real time.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <csignal>

#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/clock.h"
#include "platform/linux/runtime.h"

namespace {

TEST(LinuxRuntime, KnowsItsExecutableDirectoryAndIds) {
    LinuxRuntime runtime;
    char path[kMaxPathSize];
    const uint32_t length = runtime.GetModuleFileName(path, sizeof path);
    ASSERT_GT(length, 0u);
    EXPECT_EQ(length, std::strlen(path));
    EXPECT_EQ(path[0], '/');
    EXPECT_NE(std::strstr(path, "vespera_integration_tests"), nullptr);

    // A buffer one byte short of the path and its NUL gets no path at all, never a cut one.
    std::vector<char> exact(length + 1), short_(length);
    EXPECT_EQ(runtime.GetModuleFileName(exact.data(), length + 1), length);
    EXPECT_STREQ(exact.data(), path);
    short_[0] = 'x';
    EXPECT_EQ(runtime.GetModuleFileName(short_.data(), length), 0u);
    EXPECT_EQ(short_[0], '\0');

    char directory[4096];
    ASSERT_NE(getcwd(directory, sizeof directory), nullptr);
    char buffer[4096];
    EXPECT_EQ(runtime.GetCurrentDirectory(buffer, sizeof buffer), std::strlen(directory));
    EXPECT_STREQ(buffer, directory);
    EXPECT_EQ(runtime.GetCurrentDirectory(buffer, 1), 0u);  // does not fit

    EXPECT_EQ(runtime.GetCurrentProcessId(), static_cast<uint32_t>(getpid()));
    EXPECT_EQ(runtime.GetCurrentThreadId(), static_cast<uint32_t>(getpid()));  // the main thread
    uint32_t otherThread = 0;
    std::thread([&] { otherThread = runtime.GetCurrentThreadId(); }).join();
    EXPECT_NE(otherThread, runtime.GetCurrentThreadId());
    EXPECT_EQ(runtime.PathSeparator(), '/');
}

TEST(LinuxRuntime, CommandLineJoinsTheArgumentsBySingleBlanks) {
    struct Case {
        std::vector<std::string> args;
        const char* commandLine;
    };
    const Case cases[] = {
        {{"/usr/sbin/vespera"}, "/usr/sbin/vespera"},
        {{"/usr/sbin/vespera", "-Service"}, "/usr/sbin/vespera -Service"},
        {{"vespera", "a b", "/RegServer"}, "vespera a b /RegServer"},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const std::string& arg : c.args) argv.push_back(const_cast<char*>(arg.c_str()));
        LinuxRuntime runtime;
        runtime.SetArguments(static_cast<int>(argv.size()), argv.data());
        EXPECT_STREQ(runtime.GetCommandLine(), c.commandLine);
        // The arguments stay as the process got them, the program's own name left out.
        const char* arguments[4] = {};
        ASSERT_EQ(runtime.GetArguments(arguments, 4), c.args.size() - 1) << c.commandLine;
        for (size_t i = 1; i < c.args.size(); ++i)
            EXPECT_EQ(arguments[i - 1], c.args[i]) << c.commandLine;
    }
}

// The instance lock belongs to the executable's path and to the process that took it: another
// process of the same executable is refused while the holder lives, and takes it once the holder
// has ended, however it ended. A second call in the holder still holds.
TEST(LinuxRuntime, TheInstanceLockIsHeldByOneProcessForItsLife) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    ASSERT_GE(holder, 0);
    if (holder == 0) {
        LinuxRuntime runtime;
        const char held = runtime.HoldInstanceLock() && runtime.HoldInstanceLock() ? 'y' : 'n';
        if (write(ready[1], &held, 1) != 1) _exit(1);
        pause();  // until killed
        _exit(0);
    }
    close(ready[1]);
    char held = 0;
    ASSERT_EQ(read(ready[0], &held, 1), 1);
    close(ready[0]);
    EXPECT_EQ(held, 'y');
    {
        LinuxRuntime other;
        EXPECT_FALSE(other.HoldInstanceLock());
    }
    kill(holder, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(holder, &status, 0), holder);
    LinuxRuntime after;
    EXPECT_TRUE(after.HoldInstanceLock());
}

TEST(LinuxClock, MapsItsMillisecondsOneToOneOntoTheSteadyClock) {
    LinuxClock clock;
    const uint64_t now = clock.MonotonicMs();
    EXPECT_EQ(clock.RealInstant(now + 1500) - clock.RealInstant(now),
              std::chrono::milliseconds(1500));
    const auto real = std::chrono::steady_clock::now();
    EXPECT_LE(clock.RealInstant(now), real);
    EXPECT_GE(clock.MonotonicMs(), now);

    // The local time, turned back into seconds, lies between two reads of the system clock.
    const time_t before = time(nullptr);
    LocalTime local;
    clock.GetLocalTime(local);
    const time_t after = time(nullptr);
    struct tm fields = {};
    fields.tm_year = local.year - 1900;
    fields.tm_mon = local.month - 1;
    fields.tm_mday = local.day;
    fields.tm_hour = local.hour;
    fields.tm_min = local.minute;
    fields.tm_sec = local.second;
    fields.tm_isdst = -1;
    const time_t read = mktime(&fields);
    EXPECT_GE(read, before);
    EXPECT_LE(read, after);
    EXPECT_EQ(local.dayOfWeek, fields.tm_wday);
    EXPECT_LE(local.milliseconds, 999);
}

}  // namespace
