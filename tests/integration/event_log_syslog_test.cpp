// The event log on syslog: an entry reaches /dev/log as one informational daemon message under
// the source's name. The test gives a child process its own /dev (a private mount namespace, so
// root only) with a test socket as /dev/log, and passes back what arrived there.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "platform/linux/event_log.h"

namespace {

constexpr int kCannotIsolate = 100;

// In the child: a private /dev holding a datagram socket as /dev/log; the entry is reported and
// the datagram that arrived is written to `out`.
int ReportIntoPrivateLog(int out, const char* text) {
    if (unshare(CLONE_NEWNS) != 0) return kCannotIsolate;
    if (mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return kCannotIsolate;
    if (mount("tmpfs", "/dev", "tmpfs", 0, "size=64k") != 0) return kCannotIsolate;
    const int receiver = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strcpy(address.sun_path, "/dev/log");
    if (receiver < 0 || bind(receiver, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        return kCannotIsolate;
    timeval wait{5, 0};
    setsockopt(receiver, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);

    LinuxEventLog log;
    const Handle source = log.RegisterSource("Vespera");
    if (source == 0) return 1;
    if (!log.Report(source, kEventLogInformationType, text)) return 2;
    log.Deregister(source);
    char buffer[1024];
    const ssize_t received = recv(receiver, buffer, sizeof buffer, 0);
    if (received <= 0) return 3;
    if (write(out, buffer, static_cast<size_t>(received)) != received) return 4;
    return 0;
}

}  // namespace

TEST(EventLogSyslog, AnEntryIsOneInformationalDaemonMessageUnderTheSource) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a private mount namespace";
    const char* texts[] = {"Service started", "100% %s %n done"};  // the text is never a format
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            _exit(ReportIntoPrivateLog(pipeEnds[1], text));
        }
        close(pipeEnds[1]);
        std::string message;
        char buffer[1024];
        ssize_t n;
        while ((n = read(pipeEnds[0], buffer, sizeof buffer)) > 0)
            message.append(buffer, static_cast<size_t>(n));
        close(pipeEnds[0]);
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        if (WEXITSTATUS(status) == kCannotIsolate)
            GTEST_SKIP() << "no private mount namespace here";
        ASSERT_EQ(WEXITSTATUS(status), 0);

        EXPECT_EQ(message.rfind("<30>", 0), 0u) << message;  // daemon facility, informational
        const std::string tail = "Vespera[" + std::to_string(child) + "]: " + text;
        EXPECT_NE(message.find(tail), std::string::npos) << message;
    }
}

TEST(EventLogSyslog, SourcesAreRefusedWhenEmptyTooLongOrAllTaken) {
    LinuxEventLog log;
    EXPECT_EQ(log.RegisterSource(""), 0u);
    EXPECT_EQ(log.RegisterSource(nullptr), 0u);
    EXPECT_EQ(log.RegisterSource(std::string(64, 'v').c_str()), 0u);
    Handle held[4];
    for (Handle& h : held) {
        h = log.RegisterSource("Vespera");
        EXPECT_NE(h, 0u);
    }
    EXPECT_EQ(log.RegisterSource("Vespera"), 0u);
    log.Deregister(held[2]);
    EXPECT_EQ(log.RegisterSource("Vespera"), held[2]);
    EXPECT_FALSE(log.Report(0, kEventLogInformationType, "x"));
    EXPECT_FALSE(log.Report(99, kEventLogInformationType, "x"));
}
