// One host question as a program of its own, for timing beside `ping` and `fping` (each with its
// start): does any of the given hosts answer? One pass of the service's CheckHosts over them,
// with the given SocketTimeout, on the ICMP socket the service opens.
//
//   vespera_host_question TIMEOUT_MS HOST...   (at most the service's 50 host slots)
//       exit 0: a host answered (or the pass could not look, which counts as use),
//       1: none answered, 2: wrong arguments
#include <cstdio>
#include <cstdlib>

#include "platform/linux/linux_platform.h"
#include "service/service_module.h"

int main(int argc, char** argv) {
    if (argc < 3 || argc - 2 > kHostSlots) return 2;
    static LinuxPlatform platform;
    static ServiceModule module(platform.os);  // no log open, as in the benchmarks in-process
    module.settings.SocketTimeout = static_cast<int32_t>(std::atoi(argv[1]));
    for (int i = 2; i < argc; ++i)
        std::snprintf(module.settings.HostName[i - 2], kNameSize, "%s", argv[i]);
    module.OpenPingSocket();  // without one the pass counts as use, as in the service
    const bool answered = module.CheckHosts();
    module.ClosePingSocket();
    return answered ? 0 : 1;
}
