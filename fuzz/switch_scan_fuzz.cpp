// Fuzzes the command line's switch: any arguments (the input split at its NULs, one argument a
// piece) either are one known switch or are refused; a refused line says why on standard error,
// ends with ERROR_BAD_ARGUMENTS and starts nothing, registered or not.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/linux/text.h"
#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {

std::vector<std::string> Arguments(const uint8_t* data, size_t size) {
    std::vector<std::string> arguments;
    if (size == 0) return arguments;
    std::string piece;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(piece);
            piece.clear();
        } else {
            piece += static_cast<char>(data[i]);
        }
    }
    arguments.push_back(piece);
    return arguments;
}

void StartOnce(const std::vector<std::string>& arguments, bool registered) {
    static LinuxText text;
    FakePlatform fake;
    Platform os{
        fake.clock,      fake.runtime,  fake.profile, fake.files,   fake.registry,  fake.services,
        fake.dispatcher, fake.eventLog, fake.console, fake.power,   fake.processes, fake.icmp,
        fake.messages,   fake.strings,  text,         fake.dialogs, fake.com, fake.loadCounters,       1};
    fake.runtime.arguments = arguments;
    fake.runtime.argumentsSet = true;
    fake.dispatcher.startedByServiceManager = false;
    fake.messages.timerId = 0;  // a run that starts ends at once
    if (registered) {
        fake.registry.AddKey("HKCR\\AppID\\{34FD6A3F-5954-4317-A8BE-3D457B01D011}");
        fake.registry.SetValue("HKCR\\AppID\\{34FD6A3F-5954-4317-A8BE-3D457B01D011}",
                               "LocalService", "Vespera");
    }
    ServiceModule module(os);
    theModule = &module;
    const int code = module.ProcessEntry();
    theModule = nullptr;
    if (arguments.size() > 1) {
        // More than one argument is never a switch.
        if (code != static_cast<int>(kErrorBadArguments)) std::abort();
    }
    if (code == static_cast<int>(kErrorBadArguments)) {
        if (fake.console.err.rfind("Vespera: ", 0) != 0) std::abort();
        if (fake.dispatcher.dispatcherCalls != 0 || fake.com.calls.size() != 1) std::abort();
        if (!fake.profile.keysRead.empty() || fake.files.opens != 0) std::abort();
        if (fake.runtime.instanceLockCalls != 0) std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::vector<std::string> arguments = Arguments(data, size);
    StartOnce(arguments, false);
    StartOnce(arguments, true);
    return 0;
}
