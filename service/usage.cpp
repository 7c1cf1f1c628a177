// The help and version texts of the command line, on standard output.
#include <cstdio>

#include "service/service_module.h"

namespace {

const char kUsage[] =
    "Usage: vespera [-Service | -RegServer | -UnregServer | -Check | -Help | -Version]\n"
    "\n"
    "Vespera powers off or restarts this machine at the time and day its settings file gives,\n"
    "unless a listed program runs or a listed client answers a ping. The settings file has the\n"
    "executable's name with the extension ini and lies beside it.\n"
    "\n"
    "  (no switch)    run the scheduler: as the service when the service manager starts it,\n"
    "                 otherwise directly in this console (once registered)\n"
    "  -Service       register, and install the service (started on demand)\n"
    "  -RegServer     register for direct runs only, without a service entry\n"
    "  -UnregServer   stop and remove the service and its registration\n"
    "  -Check         read the settings file as the service does and show its settings, every\n"
    "                 problem, the schedule and the next three shutdown windows; changes\n"
    "                 nothing. Exit code 0 with no problem, 1 with problems, 2 when the file\n"
    "                 cannot be read\n"
    "  -Help, -h, -?  this text\n"
    "  -Version       the version\n"
    "\n"
    "A switch is '-' or '/' (or \"--\") and its name in any case, as the last thing on the\n"
    "command line: -check, /CHECK and --check are the same.\n";

}  // namespace

void ServiceModule::PrintUsage() { os.console.WriteOut(kUsage); }

void ServiceModule::PrintVersion() {
    char text[64];
    std::snprintf(text, sizeof text, "Vespera %s\n", kVersionText);
    os.console.WriteOut(text);
}
