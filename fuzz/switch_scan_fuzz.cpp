// Fuzzes the command-line switch scan: FindNextSwitch over any text steps only forward, stays
// within the text and stops just past a separator; the process entry scans any command line to
// its end and either runs a registration or decides the run from the registry.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/linux/text.h"
#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {

void CheckScan(ServiceModule& module, const char* line, size_t length) {
    const char* p = module.FindNextSwitch(line, "-/");
    const char* previous = line;
    while (p != nullptr) {
        if (p <= previous || p > line + length) std::abort();
        if (p[-1] != '-' && p[-1] != '/') std::abort();
        previous = p;
        p = module.FindNextSwitch(p, "-/");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The command line is a text: it ends at the first NUL, as the platform hands it over.
    std::string line(reinterpret_cast<const char*>(data), size);
    line.resize(std::strlen(line.c_str()));

    static LinuxText text;
    FakePlatform fake;
    Platform os{
        fake.clock,      fake.runtime,  fake.profile, fake.files,   fake.registry,  fake.services,
        fake.dispatcher, fake.eventLog, fake.console, fake.power,   fake.processes, fake.icmp,
        fake.messages,   fake.strings,  text,         fake.dialogs, fake.com,       1};
    fake.runtime.commandLine = line;
    ServiceModule module(os);
    theModule = &module;
    CheckScan(module, line.c_str(), line.size());
    module.ProcessEntry();
    theModule = nullptr;
    return 0;
}
