// The rehearsal's command line: --start, --speed, --steps, --ini, --metrics, --help and
// --version, each option either as "--name value" or "--name=value".
#include "programs/rehearse/options.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Reads argv once, left to right, into RehearsalOptions. Options without a value are compared
// whole. The others go through ValueOf, which finds the value's text and may move the loop index
// past it, and then through a converter or an empty-text test. The first bad argument ends the
// parse with a message, while fields set by earlier arguments keep their values, so the options
// are of use only after true. An option given twice keeps its last value.
const char kRehearsalUsage[] =
    "Usage: vespera-rehearse [--start \"YYYY-MM-DD HH:MM\"] [--speed N] [--steps N] [--ini FILE]\n"
    "                        [--metrics FILE]\n"
    "\n"
    "Rehearses Vespera's schedule: runs the service's own scheduler, with the real process and\n"
    "host probes, on rehearsal time: step k falls at the start plus k minutes, and the steps\n"
    "follow each other N times faster than the service's. It shows what it decides, and the same\n"
    "settings and start always print the same log. Nothing is powered off or restarted: where the\n"
    "service would ask the system to shut down, a note on standard error says what would have\n"
    "been asked.\n"
    "\n"
    "Every log line, all levels whatever the Logging setting says, goes to standard output in\n"
    "the log's format, stamped with the rehearsal time. No log file, registry value or event-log\n"
    "entry is written.\n"
    "\n"
    "  --start \"YYYY-MM-DD HH:MM\"  local time at which the rehearsal starts (default: now)\n"
    "  --speed N                  how many times faster than real time the steps come, 1 to 6000\n"
    "                             (default 60: a scheduler step, one minute, comes every second;\n"
    "                             at 6000 one comes every 10 ms, the shortest timer period)\n"
    "  --steps N                  scheduler steps to run before ending (default 1440, one day)\n"
    "  --ini FILE                 the settings file (default: vespera.ini beside the vespera\n"
    "                             executable in this program's directory)\n"
    "  --metrics FILE             write the rehearsal's figures to FILE after each step, as the\n"
    "                             service writes its MetricsFile (default: none; the settings'\n"
    "                             MetricsFile is the service's and is never written)\n"
    "  --help, -h, -?, /?         this text\n"
    "  --version, -Version        the version\n"
    "\n"
    "Within a step the rehearsal time moves on by the real time the step takes, and between steps\n"
    "it stands still. The probes take real time: a listed host that does not answer costs its\n"
    "SocketTimeout in real milliseconds, and as much rehearsal time within its step.\n"
    "\n"
    "The steps are instants a minute apart; their local time follows the time zone (TZ), so on\n"
    "the nights the clocks change an hour has no step, or its steps twice (a window opens once).\n"
    "\n"
    "Ctrl+C (SIGINT) or SIGTERM ends the rehearsal through the scheduler's normal tear-down.\n";

namespace {

// The first character must be a digit because strtoull itself skips blanks and takes a sign: "-1"
// would come back as a huge number instead of an error. This test also turns away an empty text.
bool ParseCount(const char* text, uint32_t& out) {
    if (text == nullptr || *text < '0' || *text > '9') return false;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    // Text left after the digits, as in "10x", is refused. On overflow strtoull returns its
    // largest value, which is above the 32-bit limit too, so errno need not be looked at:
    // 4294967295 passes and 4294967296 does not.
    if (*end != '\0' || value == 0 || value > 0xFFFFFFFFull) return false;
    out = static_cast<uint32_t>(value);
    return true;
}

bool ParseStart(const char* text, RehearsalOptions& options) {
    int year, month, day, hour, minute;
    char rest;
    // The trailing %c catches anything after the minute: "2024-03-05 22:00" converts five fields,
    // "2024-03-05 22:00x" six, and just five will do. The widths are upper limits, so "2024-3-5
    // 7:05" is accepted as well.
    if (text == nullptr ||
        std::sscanf(text, "%4d-%2d-%2d %2d:%2d%c", &year, &month, &day, &hour, &minute, &rest) != 5)
        return false;
    const std::chrono::year_month_day date{std::chrono::year{year}, std::chrono::month(month),
                                           std::chrono::day(day)};
    // ok() knows the month lengths and leap years: 2024-02-29 passes, 2023-02-29 does not. Hour 24
    // is refused, so midnight must be given as 00:00 of the day it begins.
    if (!date.ok() || year < 1601 || hour < 0 || hour > 23 || minute < 0 || minute > 59)
        return false;
    // Stored only after every check, so a refused text leaves the earlier start and startGiven as
    // they were.
    options.year = year;
    options.month = month;
    options.day = day;
    options.hour = hour;
    options.minute = minute;
    options.startGiven = true;
    return true;
}

// Splits "--name=value" or takes the next argument as the value.
const char* ValueOf(const char* argument, const char* name, int& i, int argc, char** argv) {
    // The three outcomes must stay apart: nullptr means that the argument is some other option, an
    // empty text that the option is here without a value, and anything else is the value.
    const size_t length = std::strlen(name);
    if (std::strncmp(argument, name, length) != 0) return nullptr;
    if (argument[length] == '=') return argument + length + 1;
    // The name must end where the argument does, so "--stepsize" is not taken as "--steps".
    if (argument[length] != '\0') return nullptr;
    // Moving i on keeps the caller's loop from reading the value as an option of its own. The next
    // argument is taken whatever it looks like: "--ini --help" names a file "--help". With no
    // argument left the empty text lets the caller give that option's own message, not the one for
    // an unknown argument.
    return i + 1 < argc ? argv[++i] : "";
}

}  // namespace

bool ParseRehearsalOptions(int argc, char** argv, RehearsalOptions& options, std::string& error) {
    for (int i = 1; i < argc; ++i) {
        const char* argument = argv[i];
        const char* value = nullptr;
        if (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0 ||
            std::strcmp(argument, "-?") == 0 || std::strcmp(argument, "/?") == 0) {
            // The parse goes on after this flag, so "--help --bogus" still fails on the second
            // argument.
            options.help = true;
        } else if (std::strcmp(argument, "--version") == 0 ||
                   std::strcmp(argument, "-Version") == 0 ||
                   std::strcmp(argument, "-version") == 0) {
            options.version = true;
        } else if ((value = ValueOf(argument, "--start", i, argc, argv)) != nullptr) {
            if (!ParseStart(value, options)) {
                // Adding value to a string needs a non-null pointer, which the test in the branch
                // above has made sure of.
                error = std::string("--start wants a local time \"YYYY-MM-DD HH:MM\", not \"") +
                        value + "\"";
                return false;
            }
        } else if ((value = ValueOf(argument, "--speed", i, argc, argv)) != nullptr) {
            // ParseCount knows only the 32-bit limit, so the ceiling is tested on the stored
            // number: 6000 passes, while 6001 is stored and then refused.
            if (!ParseCount(value, options.speed) || options.speed > kMaxRehearsalSpeed) {
                error = std::string("--speed wants a whole number from 1 to ") +
                        std::to_string(kMaxRehearsalSpeed) + ", not \"" + value + "\"";
                return false;
            }
        } else if ((value = ValueOf(argument, "--steps", i, argc, argv)) != nullptr) {
            if (!ParseCount(value, options.steps)) {
                error = std::string("--steps wants a whole number from 1, not \"") + value + "\"";
                return false;
            }
        } else if ((value = ValueOf(argument, "--ini", i, argc, argv)) != nullptr) {
            // Catches both "--ini=" and a closing "--ini". An empty path must not pass, since an
            // empty iniPath stands for the default settings file and the mistake would go unseen.
            if (*value == '\0') {
                error = "--ini wants a file";
                return false;
            }
            options.iniPath = value;
        } else if ((value = ValueOf(argument, "--metrics", i, argc, argv)) != nullptr) {
            // As with --ini, an empty path would read as the option not having been given.
            if (*value == '\0') {
                error = "--metrics wants a file";
                return false;
            }
            options.metricsPath = value;
        } else {
            error = std::string("unknown argument \"") + argument + "\"";
            return false;
        }
    }
    return true;
}
