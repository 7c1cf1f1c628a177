// A whole program started and waited for, the same way for each side of a comparison of
// programs: ExitCodeOfQuietRun (posix_spawnp with its output to /dev/null, then waitpid).
#pragma once

#include <unistd.h>

#include <string>

#include "tests/integration/net_namespace.h"

// The program beside the running executable, where the build puts the benchmark programs.
inline std::string BesideThisProgram(const char* name) {
    char path[4096];
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    path[length > 0 ? length : 0] = '\0';
    const std::string self = path;
    return self.substr(0, self.rfind('/') + 1) + name;
}
