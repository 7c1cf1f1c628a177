// The service's channels to systemd beyond READY and STOPPING: the living status and the
// watchdog over the notify socket, log lines over the journal's native socket (both sockets of
// the test's own).
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/event_log.h"
#include "platform/linux/service_dispatcher.h"

namespace {

// A datagram socket bound to the path `name`, removed again by the destructor.
class Receiver {
public:
    explicit Receiver(const std::string& name) : name_(name) {
        unlink(name.c_str());
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path, name.data(), name.size());
        fd_ = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        timeval wait{5, 0};  // a lost datagram ends the test instead of hanging it
        setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
        const socklen_t length =
            static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + name.size());
        if (bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) != 0) {
            close(fd_);
            fd_ = -1;
        }
    }
    ~Receiver() {
        if (fd_ >= 0) close(fd_);
        unlink(name_.c_str());
    }
    bool ok() const { return fd_ >= 0; }
    std::string Next() {
        char buffer[2048];
        const ssize_t got = recv(fd_, buffer, sizeof buffer, 0);
        return got > 0 ? std::string(buffer, static_cast<size_t>(got)) : std::string("(nothing)");
    }
    // True when no datagram is waiting (a local datagram arrives before its send returns).
    bool Quiet() {
        char buffer[64];
        return recv(fd_, buffer, sizeof buffer, MSG_DONTWAIT) < 0;
    }

private:
    std::string name_;
    int fd_ = -1;
};

std::string Binary(const std::string& name, const std::string& value) {
    std::string field = name + "\n";
    uint64_t length = value.size();
    for (int i = 0; i < 8; ++i, length >>= 8) field += static_cast<char>(length & 0xFF);
    return field + value + "\n";
}

}  // namespace

TEST(JournalChannel, EachLineIsOneEntryWithItsLevelAsPriorityAndItsPlaceInTheSource) {
    Receiver journal("/tmp/vespera-journal-" + std::to_string(getpid()));
    ASSERT_TRUE(journal.ok());
    setenv("VESPERA_JOURNAL_SOCKET", ("/tmp/vespera-journal-" + std::to_string(getpid())).c_str(),
           1);
    struct Case {
        int32_t level;
        const char* message;
        const char* file;
        uint32_t line;
        const char* function;
        std::string datagram;
    };
    const Case cases[] = {
        {4, "Error --- x\n", "probe.cpp", 12, "CheckHosts",
         "PRIORITY=3\nSYSLOG_IDENTIFIER=vespera\n" + Binary("CODE_FILE", "probe.cpp") +
             "CODE_LINE=12\n" + Binary("CODE_FUNC", "CheckHosts") +
             Binary("MESSAGE", "Error --- x")},
        {3, "w\n", nullptr, 0, nullptr,
         "PRIORITY=4\nSYSLOG_IDENTIFIER=vespera\n" + Binary("MESSAGE", "w")},
        {2, "待機中\n", "run.cpp", 7, "",
         "PRIORITY=6\nSYSLOG_IDENTIFIER=vespera\n" + Binary("CODE_FILE", "run.cpp") +
             "CODE_LINE=7\n" + Binary("MESSAGE", "待機中")},
        {1, "two\nlines\n", nullptr, 0, nullptr,
         "PRIORITY=7\nSYSLOG_IDENTIFIER=vespera\n" + Binary("MESSAGE", "two\nlines")},
    };
    LinuxEventLog log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        JournalLine line;
        line.level = c.level;
        line.message = c.message;
        line.codeFile = c.file;
        line.codeLine = c.line;
        line.codeFunction = c.function;
        log.WriteJournal(line);
        EXPECT_EQ(journal.Next(), c.datagram);
    }
    unsetenv("VESPERA_JOURNAL_SOCKET");
}

// A journal that is slow to read its socket loses no line: the sends wait for room in its queue
// (the kernel keeps few datagrams queued on a socket) instead of dropping what does not fit.
TEST(JournalChannel, ABurstLongerThanTheQueueIsTakenWhole) {
    const std::string name = "/tmp/vespera-journal-burst-" + std::to_string(getpid());
    Receiver journal(name);
    ASSERT_TRUE(journal.ok());
    setenv("VESPERA_JOURNAL_SOCKET", name.c_str(), 1);
    constexpr int kLines = 300;
    std::vector<std::string> got;
    std::thread reader([&] {
        for (int i = 0; i < kLines; ++i) {
            got.push_back(journal.Next());
            if (got.back() == "(nothing)") break;  // a line lost: no more come
        }
    });
    LinuxEventLog log;
    for (int i = 0; i < kLines; ++i) {
        const std::string text = "line " + std::to_string(i);
        JournalLine line;
        line.level = 2;
        line.message = text.c_str();
        log.WriteJournal(line);
    }
    reader.join();
    ASSERT_EQ(got.size(), static_cast<size_t>(kLines));
    for (int i = 0; i < kLines; ++i)
        EXPECT_NE(got[i].find(Binary("MESSAGE", "line " + std::to_string(i))), std::string::npos)
            << i;
    unsetenv("VESPERA_JOURNAL_SOCKET");
}

TEST(NotifyChannel, StatusAndWatchdogGoOutAsSystemdExpectsThem) {
    const std::string name = "/tmp/vespera-notify-alive-" + std::to_string(getpid());
    Receiver notify(name);
    ASSERT_TRUE(notify.ok());
    setenv("NOTIFY_SOCKET", name.c_str(), 1);
    LinuxServiceDispatcher dispatcher;

    dispatcher.PublishStatus("延長中：未使用 3 分\n次");
    EXPECT_EQ(notify.Next(), "STATUS=延長中：未使用 3 分 次");

    // Not watched: no watchdog report at all.
    unsetenv("WATCHDOG_USEC");
    dispatcher.ReportAlive(92000);
    EXPECT_TRUE(notify.Quiet());

    setenv("WATCHDOG_USEC", "180000000", 1);
    setenv("WATCHDOG_PID", std::to_string(getpid() + 1).c_str(), 1);  // another process's
    dispatcher.ReportAlive(92000);
    EXPECT_TRUE(notify.Quiet());

    setenv("WATCHDOG_PID", std::to_string(getpid()).c_str(), 1);
    dispatcher.ReportAlive(92000);
    EXPECT_EQ(notify.Next(), "WATCHDOG=1\nWATCHDOG_USEC=92000000");
    dispatcher.ReportAlive(92000);
    EXPECT_EQ(notify.Next(), "WATCHDOG=1");
    dispatcher.ReportAlive(150000);
    EXPECT_EQ(notify.Next(), "WATCHDOG=1\nWATCHDOG_USEC=150000000");
    unsetenv("WATCHDOG_USEC");
    unsetenv("WATCHDOG_PID");
    unsetenv("NOTIFY_SOCKET");
}
