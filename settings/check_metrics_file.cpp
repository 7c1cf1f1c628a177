// The check of MetricsFile: a path that is not taken, a directory that does not exist or that
// this process may not write, and a name that the exporters' textfile collectors pass over. None
// of them hides use: the service runs on, and only its figures are missing.
#include <cstring>

#include "service/service_module.h"
#include "settings/known_keys.h"
#include "settings/settings_lines.h"
#include "settings/settings_problems.h"

namespace {

constexpr uint32_t kErrorPathNotFound = 3;
constexpr uint32_t kNotFullPathRow = 1100;
constexpr uint32_t kTooLongRow = 1101;
constexpr uint32_t kNoDirectoryRow = 1102;
constexpr uint32_t kDirectoryDeniedRow = 1103;
constexpr uint32_t kDirectoryErrorRow = 1104;
constexpr uint32_t kNotPromRow = 1105;

// The directory part of a path, its last separator of either platform excluded ("/" for a file
// in the root); false when it does not fit.
bool DirectoryOf(const char* path, char* out, size_t size) {
    const char* slash = nullptr;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '/' || *p == '\\') slash = p;
    }
    if (slash == nullptr) return false;
    size_t length = static_cast<size_t>(slash - path);
    if (length == 0 || (length == 2 && path[1] == ':')) ++length;  // the root keeps its separator
    if (length + 1 > size) return false;
    std::memcpy(out, path, length);
    out[length] = '\0';
    return true;
}

bool EndsWithProm(const char* path) {
    const size_t length = std::strlen(path);
    return length > 5 && std::strcmp(path + length - 5, ".prom") == 0;
}

}  // namespace

void ServiceModule::CheckMetricsFile(SettingsLines& lines, SettingsProblems& problems) {
    const Settings& s = settings;
    if (s.MetricsFile[0] == '\0') return;
    const uint32_t line = lines.KeyLine(kMetricsFileKey);
    char format[kProblemSize];
    const auto say = [&](uint32_t row, auto... values) {
        os.strings.LoadString(os.instance, row, format, sizeof format);
        problems.SayAt(line, format, values...);
    };
    if (s.MetricsFileRefused) {
        if (MetricsFileIsFullPath(s.MetricsFile))
            say(kTooLongRow, static_cast<int>(sizeof s.MetricsFile) - 1);
        else
            say(kNotFullPathRow, s.MetricsFile);
        return;
    }
    char directory[kPathSize];
    if (!DirectoryOf(s.MetricsFile, directory, sizeof directory)) return;
    const uint32_t error = os.files.CanCreateIn(directory);
    if (error == kErrorPathNotFound || error == kErrorFileNotFound)
        say(kNoDirectoryRow, directory);
    else if (error == kErrorAccessDenied)
        say(kDirectoryDeniedRow, directory);
    else if (error != 0)
        say(kDirectoryErrorRow, directory, error);
    if (!EndsWithProm(s.MetricsFile)) say(kNotPromRow, s.MetricsFile);
}
