// A bus of the test's own with a stand-in for systemd-logind on it: a private dbus-daemon
// (listening on a socket in a scratch directory, named to the process as its system bus through
// DBUS_SYSTEM_BUS_ADDRESS) and, on a thread, a connection that owns org.freedesktop.login1 and
// answers ListInhibitors, ListSessions, each session's properties, SetWallMessage and
// ScheduleShutdown as the test scripts them: with an answer, an error, or no answer at all.
#pragma once

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/linux/logind_bus.h"
#include "tests/integration/scratch_directory.h"

extern char** environ;

struct FakeInhibitor {
    std::string what, who, why, mode;
    uint32_t uid = 0, pid = 0;
};

struct FakeSession {
    std::string id, user, sessionClass = "user", type = "tty", tty = "pts/0";
    bool idleHint = false;
    uint64_t idleSince = 0, idleSinceMonotonic = 0;
    bool refuse = false;  // its properties are answered with an error
    std::string path() const { return "/org/freedesktop/login1/session/_3" + id; }
};

// How the stand-in answers a method.
enum class FakeAnswer { Reply, Refuse, Silent };

inline uint64_t FakeNowUsec(clockid_t clock) {
    struct timespec now = {};
    clock_gettime(clock, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000u +
           static_cast<uint64_t>(now.tv_nsec) / 1000u;
}

class FakeLogindBus {
public:
    std::vector<FakeInhibitor> inhibitors;
    std::vector<FakeSession> sessions;
    FakeAnswer answer = FakeAnswer::Reply;  // for every Manager method
    std::string scheduleRefusal;            // refuse ScheduleShutdown alone when not empty

    // Starts the daemon; Start() then puts logind on it.
    FakeLogindBus() {
        const std::string socket = (scratch_ / "bus");
        std::ofstream((scratch_ / "bus.conf"))
            << "<busconfig><type>session</type><listen>unix:path=" << socket
            << "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow "
               "send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow "
               "own=\"*\"/></policy></busconfig>\n";
        const std::string config = "--config-file=" + (scratch_ / "bus.conf");
        const char* argv[] = {"dbus-daemon", "--nofork", config.c_str(), nullptr};
        // Its complaints (it cannot raise its file limit here) are not the test's.
        posix_spawn_file_actions_t quiet;
        posix_spawn_file_actions_init(&quiet);
        posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&daemon_, "dbus-daemon", &quiet, nullptr, const_cast<char**>(argv),
                         environ) != 0)
            daemon_ = 0;
        posix_spawn_file_actions_destroy(&quiet);
        for (int i = 0; i < 5000 && daemon_ != 0 && access(socket.c_str(), F_OK) != 0; ++i)
            usleep(1000);
        address_ = "unix:path=" + socket;
        setenv("DBUS_SYSTEM_BUS_ADDRESS", address_.c_str(), 1);
        CloseLogindBus();  // the next question connects to this bus
    }
    ~FakeLogindBus() {
        end_ = true;
        if (thread_.joinable()) thread_.join();
        CloseLogindBus();
        if (daemon_ != 0) {
            kill(daemon_, SIGTERM);
            waitpid(daemon_, nullptr, 0);
        }
        unsetenv("DBUS_SYSTEM_BUS_ADDRESS");
    }
    bool ok() const { return daemon_ != 0; }

    // Connects the stand-in and takes logind's name; true once it answers.
    bool Start() {
        // The daemon's socket may be there a moment before it listens.
        for (int attempt = 0; attempt < 500 && !Connect(); ++attempt) usleep(10000);
        if (bus_ == nullptr) return false;
        if (sd_bus_add_object_vtable(bus_, nullptr, kLogindPath, kLogindManager, kManager, this) <
            0)
            return false;
        for (FakeSession& s : sessions)
            if (sd_bus_add_object_vtable(bus_, nullptr, s.path().c_str(), kLogindSession, kSession,
                                         &s) < 0)
                return false;
        if (sd_bus_request_name(bus_, kLogindService, 0) < 0) return false;
        thread_ = std::thread([this] {
            while (!end_) {
                if (sd_bus_process(bus_, nullptr) > 0) continue;
                sd_bus_wait(bus_, 20000);
            }
            sd_bus_flush_close_unref(bus_);
        });
        return true;
    }

    std::vector<std::string> Calls() {
        std::lock_guard<std::mutex> hold(lock_);
        return calls_;
    }

private:
    bool Connect() {
        if (sd_bus_new(&bus_) >= 0 && sd_bus_set_address(bus_, address_.c_str()) >= 0 &&
            sd_bus_set_bus_client(bus_, 1) >= 0 && sd_bus_start(bus_) >= 0)
            return true;
        bus_ = sd_bus_unref(bus_);
        return false;
    }

    static FakeLogindBus& Of(void* userdata) { return *static_cast<FakeLogindBus*>(userdata); }

    // The answer of a Manager method when it is not Reply: an error, or none (the call is kept
    // unanswered until the daemon goes).
    int Unanswered(sd_bus_message* m) {
        if (answer == FakeAnswer::Refuse)
            return sd_bus_reply_method_errorf(m, SD_BUS_ERROR_ACCESS_DENIED, "refused");
        return 1;
    }

    void Record(const std::string& call) {
        std::lock_guard<std::mutex> hold(lock_);
        calls_.push_back(call);
    }

    static int ListInhibitors(sd_bus_message* m, void* userdata, sd_bus_error*) {
        FakeLogindBus& f = Of(userdata);
        if (f.answer != FakeAnswer::Reply) return f.Unanswered(m);
        sd_bus_message* reply = nullptr;
        sd_bus_message_new_method_return(m, &reply);
        sd_bus_message_open_container(reply, 'a', "(ssssuu)");
        for (const FakeInhibitor& i : f.inhibitors)
            sd_bus_message_append(reply, "(ssssuu)", i.what.c_str(), i.who.c_str(), i.why.c_str(),
                                  i.mode.c_str(), i.uid, i.pid);
        sd_bus_message_close_container(reply);
        const int r = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return r;
    }

    static int ListSessions(sd_bus_message* m, void* userdata, sd_bus_error*) {
        FakeLogindBus& f = Of(userdata);
        if (f.answer != FakeAnswer::Reply) return f.Unanswered(m);
        sd_bus_message* reply = nullptr;
        sd_bus_message_new_method_return(m, &reply);
        sd_bus_message_open_container(reply, 'a', "(susso)");
        for (const FakeSession& s : f.sessions)
            sd_bus_message_append(reply, "(susso)", s.id.c_str(), 1000u, s.user.c_str(), "",
                                  s.path().c_str());
        sd_bus_message_close_container(reply);
        const int r = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return r;
    }

    static int SetWallMessage(sd_bus_message* m, void* userdata, sd_bus_error*) {
        FakeLogindBus& f = Of(userdata);
        const char* text = nullptr;
        int enable = 0;
        sd_bus_message_read(m, "sb", &text, &enable);
        f.Record(std::string("SetWallMessage ") + text + (enable ? " true" : " false"));
        if (f.answer != FakeAnswer::Reply) return f.Unanswered(m);
        return sd_bus_reply_method_return(m, nullptr);
    }

    static int ScheduleShutdown(sd_bus_message* m, void* userdata, sd_bus_error*) {
        FakeLogindBus& f = Of(userdata);
        const char* type = nullptr;
        uint64_t usec = 0;
        sd_bus_message_read(m, "st", &type, &usec);
        f.Record(std::string("ScheduleShutdown ") + type + " " + std::to_string(usec));
        if (f.answer != FakeAnswer::Reply) return f.Unanswered(m);
        if (!f.scheduleRefusal.empty())
            return sd_bus_reply_method_errorf(m, f.scheduleRefusal.c_str(), "refused");
        return sd_bus_reply_method_return(m, nullptr);
    }

    static int Property(sd_bus*, const char*, const char*, const char* name, sd_bus_message* reply,
                        void* userdata, sd_bus_error* error) {
        const FakeSession& s = *static_cast<FakeSession*>(userdata);
        if (s.refuse) return sd_bus_error_set(error, SD_BUS_ERROR_ACCESS_DENIED, "refused");
        const std::string p = name;
        if (p == "Class") return sd_bus_message_append(reply, "s", s.sessionClass.c_str());
        if (p == "Type") return sd_bus_message_append(reply, "s", s.type.c_str());
        if (p == "TTY") return sd_bus_message_append(reply, "s", s.tty.c_str());
        if (p == "Name") return sd_bus_message_append(reply, "s", s.user.c_str());
        if (p == "State") return sd_bus_message_append(reply, "s", "active");
        if (p == "IdleHint") return sd_bus_message_append(reply, "b", s.idleHint ? 1 : 0);
        if (p == "IdleSinceHint") return sd_bus_message_append(reply, "t", s.idleSince);
        return sd_bus_message_append(reply, "t", s.idleSinceMonotonic);
    }

    static constexpr sd_bus_vtable kManager[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("ListInhibitors", "", "a(ssssuu)", ListInhibitors, 0),
        SD_BUS_METHOD("ListSessions", "", "a(susso)", ListSessions, 0),
        SD_BUS_METHOD("SetWallMessage", "sb", "", SetWallMessage, 0),
        SD_BUS_METHOD("ScheduleShutdown", "st", "", ScheduleShutdown, 0),
        SD_BUS_VTABLE_END};
    // The properties asked for, and Name and State beside them (a reader passes over what it does
    // not need).
    static constexpr sd_bus_vtable kSession[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_PROPERTY("Name", "s", Property, 0, 0),
        SD_BUS_PROPERTY("TTY", "s", Property, 0, 0),
        SD_BUS_PROPERTY("Type", "s", Property, 0, 0),
        SD_BUS_PROPERTY("Class", "s", Property, 0, 0),
        SD_BUS_PROPERTY("State", "s", Property, 0, 0),
        SD_BUS_PROPERTY("IdleHint", "b", Property, 0, 0),
        SD_BUS_PROPERTY("IdleSinceHint", "t", Property, 0, 0),
        SD_BUS_PROPERTY("IdleSinceHintMonotonic", "t", Property, 0, 0),
        SD_BUS_VTABLE_END};

    ScratchDirectory scratch_;
    pid_t daemon_ = 0;
    std::string address_;
    sd_bus* bus_ = nullptr;
    std::thread thread_;
    std::atomic<bool> end_{false};
    std::mutex lock_;
    std::vector<std::string> calls_;
};
