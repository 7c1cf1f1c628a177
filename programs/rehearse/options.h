// The rehearsal's command line.
#pragma once

#include <cstdint>
#include <string>

// A step is one minute; the shortest timer period is 10 ms.
constexpr uint32_t kMaxRehearsalSpeed = 6000;

struct RehearsalOptions {
    bool help = false;
    bool version = false;
    bool startGiven = false;  // false: start at the local time now
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    uint32_t speed = 60;
    uint32_t steps = 1440;
    std::string iniPath;      // empty: the settings file beside the service's executable
    std::string metricsPath;  // empty: no metrics file is written
};

// Reads argv into `options`; false with a message in `error` on a bad or unknown argument.
bool ParseRehearsalOptions(int argc, char** argv, RehearsalOptions& options, std::string& error);

// The text of --help.
extern const char kRehearsalUsage[];
