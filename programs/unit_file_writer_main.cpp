// Writes the service's systemd unit for an executable at a given path, the same text that
// -Service writes, so that the unit a package installs comes from the one source.
// Usage: vespera-unit-file EXECUTABLE_PATH OUTPUT_FILE
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/linux/file_layout.h"
#include "platform/linux/registry.h"
#include "platform/linux/strings.h"
#include "platform/linux/unit_file.h"

namespace {

constexpr uint32_t kServiceNameId = 100;  // the service name, also its display name

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3 || argv[1][0] != '/') {
        std::fprintf(stderr, "usage: %s ABSOLUTE_EXECUTABLE_PATH OUTPUT_FILE\n", argv[0]);
        return 2;
    }
    char serviceName[256];
    LinuxStrings strings;
    strings.LoadString(0, kServiceNameId, serviceName, sizeof serviceName);
    // The installed program's own registry directory, whatever this build's environment says.
    unsetenv("VESPERA_REGISTRY_DIR");
    const std::string text =
        UnitFileText(serviceName, argv[1], LinuxRegistryBase(), UnitLayoutOfBuild());

    std::FILE* out = std::fopen(argv[2], "w");
    if (out == nullptr) {
        std::perror(argv[2]);
        return 1;
    }
    const bool written = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    if (std::fclose(out) != 0 || !written) {
        std::perror(argv[2]);
        std::remove(argv[2]);
        return 1;
    }
    return 0;
}
