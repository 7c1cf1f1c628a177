// The help and version texts of the command line, on standard output.
#include <cstdio>

#include "service/service_module.h"
#include "service/usage_layout.h"

namespace {

// PrintUsage sends this text to standard output and RefuseCommandLine sends it to standard error,
// so an edit shows in both. The exit codes it gives must stay in step with the code: 0, 1 and 2
// are what RunCheckCommand returns, and 160 is kErrorBadArguments.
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
    "A switch is '-' or '/' (or \"--\") and its name in any case: -check, /CHECK and --check\n"
    "are the same. The command line is one switch or none; anything else is refused with\n"
    "exit code 160 and starts nothing.\n";

// At most this much of a refused argument is shown.
constexpr int kShownArgumentLength = 200;

}  // namespace

void ServiceModule::PrintUsage() {
    os.console.WriteOut(kUsage);
    // The note comes last and may add nothing, so the help can end with the fixed text.
    PrintUsageLayout(os);
}

// The argument is read only when count is 1; any other count is reported as a number alone.
int ServiceModule::RefuseCommandLine(uint32_t count, const char* first) {
    // The 64 bytes beyond the shown argument hold the fixed words, quotes, newline and terminator:
    // a 300-character switch is cut to 200 and its closing quote still fits in the 264.
    char reason[kShownArgumentLength + 64];
    if (count == 1)
        std::snprintf(reason, sizeof reason, "Vespera: unknown switch \"%.*s\"\n",
                      kShownArgumentLength, first);
    else
        std::snprintf(reason, sizeof reason, "Vespera: one switch or none, not %u arguments\n",
                      count);
    // Reason and usage both go to standard error, leaving standard output empty on a refusal.
    os.console.WriteErr(reason);
    os.console.WriteErr(kUsage);
    return static_cast<int>(kErrorBadArguments);
}

void ServiceModule::PrintVersion() {
    char text[64];
    std::snprintf(text, sizeof text, "Vespera %s\n", kVersionText);
    os.console.WriteOut(text);
}
