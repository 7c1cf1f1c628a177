// Network namespaces made by a test for itself: created on construction, deleted (with every
// link inside them) on destruction. Commands run through posix_spawnp with an argument vector.
#pragma once

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

inline bool IsRoot() { return geteuid() == 0; }

// Runs a program found on PATH to its end with its output discarded: its exit code, or -1 when it
// could not be started or did not exit.
inline int ExitCodeOfQuietRun(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// Runs a program found on PATH with its output discarded; true when it exits with 0.
inline bool RunQuietly(const std::vector<std::string>& args) {
    return ExitCodeOfQuietRun(args) == 0;
}

class NetNamespace {
public:
    explicit NetNamespace(const std::string& tag)
        : name("vsp-" + tag + "-" + std::to_string(getpid())) {
        created = RunQuietly({"ip", "netns", "add", name}) &&
                  RunQuietly({"ip", "-n", name, "link", "set", "lo", "up"});
    }
    ~NetNamespace() { RunQuietly({"ip", "netns", "del", name}); }
    NetNamespace(const NetNamespace&) = delete;
    NetNamespace& operator=(const NetNamespace&) = delete;

    // `ip -n NAME args...`
    bool Ip(std::vector<std::string> args) const {
        args.insert(args.begin(), {"ip", "-n", name});
        return RunQuietly(args);
    }
    // A sysctl set inside this namespace only.
    bool Sysctl(const std::string& setting) const {
        return RunQuietly({"ip", "netns", "exec", name, "sysctl", "-q", "-w", setting});
    }
    // Runs `body` on a thread of its own that has entered this namespace; false when it could
    // not enter (then `body` does not run).
    bool Run(const std::function<void()>& body) const {
        bool entered = false;
        std::thread worker([&] {
            const int fd = open(("/run/netns/" + name).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0) return;
            entered = setns(fd, CLONE_NEWNET) == 0;
            close(fd);
            if (entered) body();
        });
        worker.join();
        return entered;
    }

    const std::string name;
    bool created = false;
};

// Two namespaces joined by a veth pair in 198.18.0.0/24, a range set aside for test networks:
// the probe side holds 198.18.0.1, the host side `hostCount` addresses from 198.18.0.2 on.
class VethPair {
public:
    explicit VethPair(int hostCount) : probe("probe"), hosts("hosts") {
        ready = probe.created && hosts.created &&
                probe.Ip({"link", "add", "vp0", "type", "veth", "peer", "name", "vh0", "netns",
                          hosts.name}) &&
                probe.Ip({"addr", "add", "198.18.0.1/24", "dev", "vp0"}) &&
                probe.Ip({"link", "set", "vp0", "up"}) && hosts.Ip({"link", "set", "vh0", "up"});
        for (int i = 0; ready && i < hostCount; ++i)
            ready = hosts.Ip({"addr", "add", HostAddress(i) + "/24", "dev", "vh0"});
    }
    static std::string HostAddress(int i) { return "198.18.0." + std::to_string(2 + i); }
    // The host side stops answering echo requests.
    bool Silence() const { return hosts.Sysctl("net.ipv4.icmp_echo_ignore_all=1"); }

    NetNamespace probe;
    NetNamespace hosts;
    bool ready = false;
};
