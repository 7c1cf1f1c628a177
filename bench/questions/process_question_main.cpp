// One process question as a program of its own, for timing beside `pgrep -x` (both with their
// start): is a program of the given name running? It asks what the service's CheckProcesses
// asks at a step with one ProcName and no other probe set: the process scan, and when that finds
// nothing, logind's shutdown locks (on the system bus that DBUS_SYSTEM_BUS_ADDRESS names, when
// VESPERA_SYSTEMD_RUNTIME names a directory that exists). The name is taken as the settings
// reader takes a ProcName. It comes in the environment, not as an argument: the scan reads every
// process's arguments too, and would find the name in this program's own.
//
//   VESPERA_QUESTION_NAME=NAME vespera_process_question
//       exit 0: in use (the program runs, or a lock is held or cannot be read), 1: not in use,
//       2: no name given
#include <cstdlib>

#include "platform/linux/linux_platform.h"
#include "service/service_module.h"
#include "text/name_key.h"

int main() {
    const char* name = std::getenv("VESPERA_QUESTION_NAME");
    if (name == nullptr || name[0] == '\0') return 2;
    static LinuxPlatform platform;
    static ServiceModule module(platform.os);  // no log open, as in the benchmarks in-process
    NameKey(platform.os.text, name, kNameChars, module.settings.ProcName[0], kNameSize);
    module.settings.ProcNameCount = module.settings.ProcName[0][0] != '\0' ? 1 : 0;
    return module.CheckProcesses() ? 0 : 1;
}
