// vespera-rehearse: the service's scheduler on rehearsal time, its steps a minute apart and run
// faster than real time, with real probes, writing its log to standard output and asking nothing
// of the system.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <string>
#include <thread>

#include "programs/native_platform.h"
#include "programs/rehearse/options.h"
#include "programs/rehearse/rehearsal_clock.h"
#include "programs/rehearse/stand_ins.h"
#include "service/service_module.h"

namespace {

std::atomic<bool> stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

extern "C" void OnStopSignal(int) { stopRequested = true; }

// The path of this program, from the platform or else from argv[0].
std::string OwnPath(Runtime& runtime, const char* argv0) {
    char path[kMaxPathSize];
    if (runtime.GetModuleFileName(path, sizeof path) > 0) return path;
    return argv0 != nullptr ? argv0 : "vespera-rehearse";
}

// The service's executable in the same directory as this program: vespera, with this
// program's extension (vespera.exe beside vespera-rehearse.exe).
std::string ServicePathBeside(const std::string& ownPath) {
    const size_t slash = ownPath.find_last_of("/\\");
    const std::string directory = slash == std::string::npos ? "" : ownPath.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? ownPath : ownPath.substr(slash + 1);
    const size_t dot = name.rfind('.');
    return directory + "vespera" + (dot == std::string::npos ? "" : name.substr(dot));
}

// The settings file of an executable: its path with the extension replaced by ".ini".
std::string IniPathOf(const std::string& executable) {
    const size_t slash = executable.find_last_of("/\\");
    const size_t dot = executable.rfind('.');
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash))
        return executable + ".ini";
    return executable.substr(0, dot) + ".ini";
}

// The service's settings file: where the build's layout puts it, or else beside the service.
std::string ServiceIniPath(Runtime& runtime, const std::string& servicePath) {
    char path[kMaxPathSize];
    if (runtime.LayoutSettingsFile(path, sizeof path) > 0) return path;
    return IniPathOf(servicePath);
}

// How often the watcher looks for a stop signal: a stop ends the run within this.
constexpr int kSignalLookMs = 10;

// A rehearsal that cannot ping says so before its first step: its host steps then show as held.
void SayWhetherHostsCanBePinged(ServiceModule& module) {
    module.ReadSettingsValues();
    if (!module.HostsCannotBePinged()) return;
    char text[512];
    if (module.os.strings.LoadString(module.os.instance, kStringRehearsalCannotPing, text,
                                     sizeof text) > 0)
        std::fprintf(stderr, "vespera-rehearse: %s\n", text);
}

std::chrono::sys_seconds StartOf(const RehearsalOptions& options, Clock& native) {
    using namespace std::chrono;
    if (!options.startGiven) return sys_seconds{seconds{native.InstantNow()}};
    return InstantOfLocalTime(options.year, options.month, options.day, options.hour,
                              options.minute);
}

}  // namespace

int main(int argc, char** argv) {
    RehearsalOptions options;
    std::string error;
    if (!ParseRehearsalOptions(argc, argv, options, error)) {
        std::fprintf(stderr, "vespera-rehearse: %s\n\n%s", error.c_str(), kRehearsalUsage);
        return 2;
    }
    if (options.help) {
        std::fputs(kRehearsalUsage, stdout);
        return 0;
    }
    if (options.version) {
        std::printf("vespera-rehearse %s\n", kVersionText);
        return 0;
    }

    static NativePlatform native;
    const std::string servicePath = ServicePathBeside(OwnPath(native.runtime, argv[0]));
    const std::string iniPath =
        options.iniPath.empty() ? ServiceIniPath(native.runtime, servicePath) : options.iniPath;

    static RehearsalClock clock(native.clock, StartOf(options, native.clock));
    static ServiceRuntime runtime(native.runtime, servicePath, options.iniPath);
    static RehearsalProfile profile(native.profile, iniPath, options.metricsPath);
    static StdoutFiles files(native.files);
    static EmptyRegistry registry;
    static NoDispatcher dispatcher;
    static SilentEventLog eventLog;
    static StderrConsole console;
    static NotingPower power(native.power);
    static RehearsalMessages messages(native.messages, clock, options.speed, options.steps);
    static Platform os{clock,          runtime,          profile,
                       files,          registry,         native.services,
                       dispatcher,     eventLog,         console,
                       power,          native.processes, native.icmp,
                       messages,       native.strings,   native.text,
                       native.dialogs, native.com, native.loadCounters,       native.os.instance,
                       native.linkLayer, native.tcpSessions,
                       native.sessions};
    static ServiceModule module(os);
    theModule = &module;
    messages.Attach(module);

    std::fprintf(stderr,
                 "vespera-rehearse: settings %s, %u steps at %u times real speed; nothing will be"
                 " powered off\n",
                 iniPath.c_str(), options.steps, options.speed);
    std::fprintf(stderr,
                 "vespera-rehearse: the settings say Logging=%d; the rehearsal prints every level"
                 " whatever it says\n",
                 profile.GetInt("Settings", "Logging", 0, iniPath.c_str()));
    module.ServiceModuleInit(kObjectMap, os.instance, kStringServiceName, LibraryIdGuid);
    module.logsEveryLevel = true;
    SayWhetherHostsCanBePinged(module);

    // A stop signal ends the run as the stop control does: no further step, a host pass in
    // progress given up at once, and the quit to the loop thread. A signal that comes before the
    // loop has started waits for it (the stop of the host probe holds from the signal on).
    std::signal(SIGINT, OnStopSignal);
    std::signal(SIGTERM, OnStopSignal);
    std::atomic<bool> finished{false};
    std::thread watcher([&] {
        while (!finished.load()) {
            if (stopRequested.load()) {
                module.StopTick();
                os.icmp.Interrupt();
                os.linkLayer.Interrupt();
                if (module.RequestStop()) {
                    stopRequested = false;
                    std::fputs("vespera-rehearse: stopping\n", stderr);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(kSignalLookMs));
        }
    });

    module.StartDispatch();  // no service manager answers: the scheduler runs directly
    finished = true;
    watcher.join();
    return 0;
}
