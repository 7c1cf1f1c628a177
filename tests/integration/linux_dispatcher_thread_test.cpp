// The Linux dispatcher with a notify socket of the test's own: the main routine on its own
// thread, SIGTERM (SIGINT) turned into the stop control and SIGHUP into the reload (the
// parameter-change control) on the dispatcher thread, status as notify datagrams. Signals go to the
// dispatcher thread only (pthread_kill), never to the process.
#include <gtest/gtest.h>

#include <pthread.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/linux/service_dispatcher.h"
#include "tests/integration/scratch_directory.h"

namespace {

// The main routine and the handler are plain functions with no context argument, so they share
// state with the tests through these globals. Each test points dispatcher at its own subject
// before StartDispatcher, because ServiceMain calls through it. The counters and flags are atomic
// because the main routine's thread polls or sets them while the dispatcher thread runs.
LinuxServiceDispatcher* dispatcher = nullptr;
pthread_t dispatcherThread;
std::atomic<int> stops{0};
std::atomic<int> reloads{0};
std::atomic<bool> reloadOnDispatcherThread{false};
std::atomic<bool> stopOnDispatcherThread{false};
std::atomic<bool> mainRan{false};
// SetUp resets neither this nor stopSignal: a test that starts the main routine sets this one
// first, and a test that changes stopSignal puts SIGTERM back at its end.
bool signalBeforeRunning = false;
int stopSignal = SIGTERM;  // what the main routine sends once running

void Handler(uint32_t control) {
    if (control == 1) {
        // The thread is recorded before the count goes up, so whoever sees the new count also sees
        // the matching flag.
        stopOnDispatcherThread = pthread_equal(pthread_self(), dispatcherThread) != 0;
        ++stops;
    }
    if (control == 6) {
        reloadOnDispatcherThread = pthread_equal(pthread_self(), dispatcherThread) != 0;
        ++reloads;
    }
}

void ServiceMain(uint32_t argc, char** argv) {
    mainRan = true;
    if (argc != 1 || std::strcmp(argv[0], "Vespera") != 0) return;
    const Handle status = dispatcher->RegisterHandler("Vespera", Handler);
    ServiceStatus record;
    record.currentState = 2;
    dispatcher->SetStatus(status, record);
    if (signalBeforeRunning) {
        // With SIGHUP both signals are sent while start is pending, so one run covers a held
        // reload and a held stop. Otherwise only SIGTERM goes out.
        if (stopSignal == SIGHUP) pthread_kill(dispatcherThread, SIGHUP);
        pthread_kill(dispatcherThread, SIGTERM);
        usleep(50 * 1000);  // let the dispatcher take it while start is pending
        EXPECT_EQ(stops.load(), 0);
        EXPECT_EQ(reloads.load(), 0);
    }
    // Published before running is reported, so the text goes out first in a datagram of its own
    // and again beside READY=1.
    dispatcher->PublishDescription("毎日 23:00 shutdown");
    record.currentState = 4;
    dispatcher->SetStatus(status, record);
    if (!signalBeforeRunning && stopSignal == SIGHUP) {
        // The reload leaves the service running; the stop that follows ends it.
        pthread_kill(dispatcherThread, SIGHUP);
        while (reloads.load() == 0) usleep(1000);
        // The loop above has seen the reload handled, so a stop counted here could only have come
        // from SIGHUP.
        EXPECT_EQ(stops.load(), 0);
        dispatcher->ReportReloading(true);
        dispatcher->ReportReloading(false);
        pthread_kill(dispatcherThread, SIGTERM);
    } else if (!signalBeforeRunning) {
        pthread_kill(dispatcherThread, stopSignal);
    }
    while (stops.load() == 0 || (stopSignal == SIGHUP && reloads.load() == 0)) usleep(1000);
    // Reached only once the handler has counted the stop, and the reload too where one was sent.
    // The two reports that follow give a single STOPPING=1 datagram in the lists the tests expect.
    record.currentState = 3;
    dispatcher->SetStatus(status, record);
    record.currentState = 1;
    dispatcher->SetStatus(status, record);
}

struct DispatcherThread : ::testing::Test {
    ScratchDirectory scratch;
    int socketFd = -1;

    void SetUp() override {
        ASSERT_TRUE(scratch.ok());
        const std::string path = scratch / "notify";
        socketFd = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        // The address starts zeroed and at most size - 1 bytes are copied, so the path stays
        // terminated.
        std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
        ASSERT_EQ(bind(socketFd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        timeval timeout{2, 0};
        setsockopt(socketFd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        setenv("NOTIFY_SOCKET", path.c_str(), 1);
        stops = 0;
        reloads = 0;
        mainRan = false;
        // The tests call StartDispatcher from the thread that runs SetUp, which makes this the
        // dispatcher thread that ServiceMain signals and Handler compares with.
        dispatcherThread = pthread_self();
    }
    void TearDown() override {
        unsetenv("NOTIFY_SOCKET");
        if (socketFd >= 0) close(socketFd);
    }
    // Takes what is already queued, one string for each datagram, and ends at the first recv that
    // fails, which is how an empty queue shows without blocking. Call it after StartDispatcher has
    // returned, or later datagrams are missed.
    std::vector<std::string> Datagrams() {
        std::vector<std::string> received;
        char buffer[512];
        for (;;) {
            const ssize_t n = recv(socketFd, buffer, sizeof buffer, MSG_DONTWAIT);
            if (n < 0) break;
            received.emplace_back(buffer, static_cast<size_t>(n));
        }
        return received;
    }
};

}  // namespace

TEST_F(DispatcherThread, SigtermBecomesTheStopOnTheDispatcherThread) {
    LinuxServiceDispatcher subject;
    dispatcher = &subject;
    signalBeforeRunning = false;
    EXPECT_TRUE(subject.StartDispatcher("Vespera", ServiceMain));
    EXPECT_EQ(stops.load(), 1);
    EXPECT_TRUE(stopOnDispatcherThread.load());
    const std::vector<std::string> expected = {"STATUS=毎日 23:00 shutdown",
                                               "READY=1\nSTATUS=毎日 23:00 shutdown", "STOPPING=1"};
    EXPECT_EQ(Datagrams(), expected);
}

TEST_F(DispatcherThread, SighupIsTheReloadAndNeverAStop) {
    LinuxServiceDispatcher subject;
    dispatcher = &subject;
    signalBeforeRunning = false;
    stopSignal = SIGHUP;
    EXPECT_TRUE(subject.StartDispatcher("Vespera", ServiceMain));
    EXPECT_EQ(reloads.load(), 1);
    EXPECT_EQ(stops.load(), 1);
    EXPECT_TRUE(reloadOnDispatcherThread.load());
    const std::vector<std::string> got = Datagrams();
    // An assertion that ends the test, since the lines below index up to got[4]. The five are the
    // description, running, the start and end of the reload, and stopping.
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[2].rfind("RELOADING=1\nMONOTONIC_USEC=", 0), 0u) << got[2];
    // "RELOADING=1\n" is 12 characters, so the search from 12 skips its equals sign and finds the
    // one at 26, after MONOTONIC_USEC. The number is parsed from 27 and must be above zero.
    EXPECT_GT(std::strtoull(got[2].c_str() + got[2].find('=', 12) + 1, nullptr, 10), 0u);
    EXPECT_EQ(got[3], "READY=1");
    EXPECT_EQ(got[4], "STOPPING=1");
    stopSignal = SIGTERM;
}

// A reload before the service runs is held, as a stop is, and delivered once it runs.
TEST_F(DispatcherThread, ASighupBeforeRunningIsHeldUntilRunningIsReported) {
    LinuxServiceDispatcher subject;
    dispatcher = &subject;
    signalBeforeRunning = true;
    stopSignal = SIGHUP;
    EXPECT_TRUE(subject.StartDispatcher("Vespera", ServiceMain));
    EXPECT_EQ(stops.load(), 1);
    EXPECT_EQ(reloads.load(), 1);
    stopSignal = SIGTERM;
}

TEST_F(DispatcherThread, SigintIsTheStopToo) {
    for (int signal : {SIGINT}) {
        SCOPED_TRACE(signal);
        // SetUp runs once for the test, not for each signal, so the count is cleared here and the
        // queued datagrams are drained at the end of the round.
        stops = 0;
        LinuxServiceDispatcher subject;
        dispatcher = &subject;
        signalBeforeRunning = false;
        stopSignal = signal;
        EXPECT_TRUE(subject.StartDispatcher("Vespera", ServiceMain));
        EXPECT_EQ(stops.load(), 1);
        EXPECT_TRUE(stopOnDispatcherThread.load());
        Datagrams();
    }
    stopSignal = SIGTERM;
}

TEST_F(DispatcherThread, AStopBeforeRunningIsHeldUntilRunningIsReported) {
    LinuxServiceDispatcher subject;
    dispatcher = &subject;
    signalBeforeRunning = true;
    EXPECT_TRUE(subject.StartDispatcher("Vespera", ServiceMain));
    EXPECT_EQ(stops.load(), 1);
    EXPECT_TRUE(stopOnDispatcherThread.load());
}

TEST_F(DispatcherThread, WithoutANotifySocketItFailsAtOnce) {
    // Undoes what SetUp put in the environment, so the dispatcher finds no socket to report to.
    // The start must then fail before the main routine runs, and registering a handler or setting
    // a status must fail as well.
    unsetenv("NOTIFY_SOCKET");
    LinuxServiceDispatcher subject;
    dispatcher = &subject;
    EXPECT_FALSE(subject.StartDispatcher("Vespera", ServiceMain));
    EXPECT_FALSE(mainRan.load());
    EXPECT_EQ(subject.RegisterHandler("Vespera", Handler), 0u);
    ServiceStatus record;
    record.currentState = 4;
    EXPECT_FALSE(subject.SetStatus(1, record));
}
