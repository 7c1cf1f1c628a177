// A stand-in logind for the end-to-end tests, on a private bus of its own: it names the bus's
// address in the file given first, then holds the shutdown locks given after it (each
// "what|who|why|mode|pid") until it is ended by a signal.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/integration/fake_logind_bus.h"

namespace {

volatile sig_atomic_t ended = 0;
void End(int) { ended = 1; }

FakeInhibitor LockOf(const std::string& text) {
    FakeInhibitor lock;
    std::stringstream fields(text);
    std::string pid;
    std::getline(fields, lock.what, '|');
    std::getline(fields, lock.who, '|');
    std::getline(fields, lock.why, '|');
    std::getline(fields, lock.mode, '|');
    std::getline(fields, pid, '|');
    lock.pid = static_cast<uint32_t>(std::strtoul(pid.c_str(), nullptr, 10));
    return lock;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s ADDRESS-FILE [what|who|why|mode|pid]...\n", argv[0]);
        return 2;
    }
    signal(SIGTERM, End);
    signal(SIGINT, End);
    FakeLogindBus logind;
    for (int i = 2; i < argc; ++i) logind.inhibitors.push_back(LockOf(argv[i]));
    if (!logind.ok() || !logind.Start()) return 1;
    std::ofstream(argv[1]) << std::getenv("DBUS_SYSTEM_BUS_ADDRESS") << "\n";
    while (!ended) pause();
    return 0;
}
