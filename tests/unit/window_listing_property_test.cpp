// The windows that -Check lists, and the next one the living status names, are the ones the
// scheduler acts on, to the minute. Settings are generated (good and bad times, ranges negative,
// 0 and of whole days, days of the month and weekdays, weekday lists readable and not, windows
// over midnight), as are start times; the check's list is compared, step by step, with a
// scheduler that has been running for a while and waits in standby from the same moment on.
// The seed is printed; VESPERA_PROPERTY_SEED replays one.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"
#include "tests/fakes/fixed_step_calls.h"

namespace {

constexpr int kCases = 1000;
constexpr int kStepsWatched = 4 * 1440;  // four days of steps after each start

struct Generated {
    std::string time, range, day, days;  // as the file writes them; empty: not written
    int year, month, dayOfMonth, hour, minute;
};

std::string Describe(const Generated& g) {
    char text[256];
    std::snprintf(text, sizeof text,
                  "ShutdownTime=%s ShudownRange=%s ShutdownDay=%s ShutdownDays=%s start "
                  "%04d-%02d-%02d %02d:%02d",
                  g.time.c_str(), g.range.c_str(), g.day.c_str(), g.days.c_str(), g.year, g.month,
                  g.dayOfMonth, g.hour, g.minute);
    return text;
}

int Pick(std::mt19937& rng, int low, int high) {
    return std::uniform_int_distribution<int>(low, high)(rng);
}

template <size_t N>
const char* PickOf(std::mt19937& rng, const char* const (&texts)[N]) {
    return texts[Pick(rng, 0, static_cast<int>(N) - 1)];
}

std::string GenerateTime(std::mt19937& rng) {
    static const char* const kBad[] = {"2460", "2400", "2500", "1275", "99", "-100", "-1", "9999"};
    const int kind = Pick(rng, 0, 99);
    if (kind < 45) return std::to_string(Pick(rng, 0, 23) * 100 + Pick(rng, 0, 59));
    if (kind < 65) return std::to_string(2300 + Pick(rng, 0, 59));  // over midnight, mostly
    if (kind < 85) return PickOf(rng, kBad);
    return std::to_string(Pick(rng, -3000, 10000));
}

std::string GenerateRange(std::mt19937& rng) {
    static const char* const kEdges[] = {"0", "1440", "2880", "1439", "1441", "-1", "-60", "1"};
    const int kind = Pick(rng, 0, 99);
    if (kind < 35) return std::to_string(Pick(rng, 1, 180));
    if (kind < 55) return std::to_string(Pick(rng, 1, 3000));
    if (kind < 85) return PickOf(rng, kEdges);
    return std::to_string(Pick(rng, -2000, -1));
}

std::string GenerateDay(std::mt19937& rng) {
    const int kind = Pick(rng, 0, 99);
    if (kind < 40) return "0";
    if (kind < 65) return std::to_string(Pick(rng, 1, 31));
    if (kind < 90) return std::to_string(Pick(rng, -7, -1));
    static const char* const kNever[] = {"32", "40", "-8"};
    return PickOf(rng, kNever);
}

std::string GenerateDays(std::mt19937& rng) {
    static const char* const kNames[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const kWritten[] = {"Mon-Fri", "Fri-Mon", "月〜金",     "月-金",
                                           "土日",    "平日",    "月，水，金", "Sat,Sun"};
    static const char* const kUnreadable[] = {"Mon,,Tue", "Mon-Fir", "月〜金曜日日", "Mo-Fr"};
    const int kind = Pick(rng, 0, 99);
    if (kind < 45) return "";
    if (kind < 65) return PickOf(rng, kWritten);
    if (kind < 85) {
        std::string list;
        for (int day = 0; day < 7; ++day) {
            if (Pick(rng, 0, 2) != 0) continue;
            if (!list.empty()) list += ",";
            list += kNames[day];
        }
        return list.empty() ? "Wed" : list;
    }
    return PickOf(rng, kUnreadable);
}

Generated Generate(std::mt19937& rng) {
    using namespace std::chrono;
    Generated g;
    g.time = GenerateTime(rng);
    g.range = GenerateRange(rng);
    g.day = GenerateDay(rng);
    g.days = GenerateDays(rng);
    const year_month_day date{sys_days{2026y / 1 / 1} + days{Pick(rng, 0, 1000)}};
    g.year = int(date.year());
    g.month = int(unsigned(date.month()));
    g.dayOfMonth = int(unsigned(date.day()));
    g.hour = Pick(rng, 0, 23);
    g.minute = Pick(rng, 0, 59);
    return g;
}

int64_t CalendarMinute(int year, int month, int day, int hour, int minute) {
    using namespace std::chrono;
    const sys_days date = std::chrono::year{year} / month / day;
    return static_cast<int64_t>(date.time_since_epoch().count()) * 1440 + hour * 60 + minute;
}

// One listed window, in minutes from the check's now; `until` INT64_MAX when it has no end.
struct Listed {
    int64_t from, until;
    bool openNow;
};

// The windows of the check's output, relative to `now` (a calendar minute).
std::vector<Listed> ParseWindows(const std::string& out, int64_t now) {
    std::vector<Listed> windows;
    const char* const kHeader = "Next shutdown windows (local time):\n";
    const size_t at = out.find(kHeader);
    if (at == std::string::npos) return windows;
    size_t line = at + std::strlen(kHeader);
    while (line < out.size()) {
        const size_t end = out.find('\n', line);
        const std::string text = out.substr(line, end - line);
        line = end == std::string::npos ? out.size() : end + 1;
        int y, mo, d, h, mi, used = 0;
        char name[4];
        if (std::sscanf(text.c_str(), "  %d-%d-%d %3s %d:%d%n", &y, &mo, &d, name, &h, &mi,
                        &used) != 6)
            break;
        Listed w{CalendarMinute(y, mo, d, h, mi) - now, INT64_MAX,
                 text.find("(open now)") != std::string::npos};
        const char* rest = text.c_str() + used;
        int y2, mo2, d2, h2, mi2;
        if (std::sscanf(rest, " until %d-%d-%d %3s %d:%d", &y2, &mo2, &d2, name, &h2, &mi2) == 6) {
            w.until = CalendarMinute(y2, mo2, d2, h2, mi2) - now;
        } else if (std::sscanf(rest, "-%d:%d", &h2, &mi2) == 2) {
            const bool nextDay = std::strstr(rest, "(ends the next day)") != nullptr;
            w.until = CalendarMinute(y, mo, d, h2, mi2) + (nextDay ? 1440 : 0) - now;
        }
        windows.push_back(w);
    }
    return windows;
}

bool InListed(const std::vector<Listed>& windows, int64_t step) {
    for (const Listed& w : windows) {
        if (w.from <= step && step < w.until) return true;
    }
    return false;
}

// The minutes from `now` to the time the living status names, or -1 when it names none.
int64_t LivingStatusStep(const std::string& status, int64_t now) {
    const size_t slash = status.find('/');
    if (slash != std::string::npos && slash >= 4) {
        int y, mo, d, h, mi;
        const size_t close = status.find(' ', slash);
        if (std::sscanf(status.c_str() + slash - 4, "%d/%d/%d", &y, &mo, &d) == 3 &&
            close != std::string::npos &&
            std::sscanf(status.c_str() + status.rfind(' ') + 1, "%d:%d", &h, &mi) == 2)
            return CalendarMinute(y, mo, d, h, mi) - now;
    }
    return -1;
}


struct Rig {
    explicit Rig(const Generated& g) {
        for (FakePlatform* f : {&check, &run}) {
            f->runtime.commandLine = "/opt/vespera/vespera -Check";
            f->clock.Set(g.year, g.month, g.dayOfMonth, g.hour, g.minute);
            f->profile.Set("ShutdownTime", g.time);
            f->profile.Set("ShudownRange", g.range);
            f->profile.Set("ShutdownDay", g.day);
            if (!g.days.empty()) f->profile.Set("ShutdownDays", g.days);
        }
    }
    FakePlatform check;
    FakePlatform run;
};

}  // namespace

TEST(WindowListing, TheCheckListsTheStepsAtWhichTheSchedulerActs) {
    uint32_t seed = 20261224;
    if (const char* given = std::getenv("VESPERA_PROPERTY_SEED"))
        seed = std::strtoul(given, nullptr, 10);
    std::printf("window listing property: seed %u (VESPERA_PROPERTY_SEED replays it)\n", seed);
    std::mt19937 rng(seed);
    FixedStepCalls useSeen(true, false);
    int failures = 0;
    int acting = 0;  // cases whose scheduler acts within the steps watched
    for (int i = 0; i < kCases && failures < 5; ++i) {
        const Generated g = Generate(rng);
        SCOPED_TRACE(Describe(g));
        Rig rig(g);
        const int64_t now = CalendarMinute(g.year, g.month, g.dayOfMonth, g.hour, g.minute);

        ServiceModule checker(rig.check.os);
        checker.LoadScheduleTexts(rig.check.os.instance);
        checker.RunCheckCommand();
        const std::vector<Listed> windows = ParseWindows(rig.check.console.out, now);

        // A scheduler that has waited in standby for long, past its start-up guard of any
        // range that is not negative, from the same moment on.
        ServiceModule module(rig.run.os, useSeen);
        module.LoadScheduleTexts(rig.run.os.instance);
        module.ReadSettingsValues();
        module.lapMinutes = 1000000;
        module.Mode = ModeStandby;
        char status[kLivingStatusSize];
        module.ComposeLivingStatus(status, sizeof status);
        const int64_t named = LivingStatusStep(status, now);

        // The steps compared: all watched, or up to the end of the last window listed when the
        // check listed as many as it shows (the ones after it are not listed).
        int64_t compared = kStepsWatched;
        if (windows.size() >= 3 && windows.back().until < compared) compared = windows.back().until;
        for (const Listed& w : windows)
            EXPECT_EQ(w.openNow, w.from <= 0 && 0 < w.until) << rig.check.console.out;
        int64_t firstActing = -1;
        bool agreed = true;
        for (int64_t step = 1; step <= kStepsWatched; ++step) {
            rig.run.clock.AdvanceMinutes(1);
            module.SchedulerTick();
            const bool acted = module.Mode == ModeExtend;
            module.Mode = ModeStandby;
            module.extendMinutes = module.idleMinutes = 0;
            if (acted && firstActing < 0) firstActing = step;
            if (step <= compared && acted != InListed(windows, step) && agreed) {
                ADD_FAILURE() << "step " << step << ": the scheduler " << (acted ? "acts" : "waits")
                              << ", the check lists " << (acted ? "no window" : "a window") << "\n"
                              << rig.check.console.out;
                agreed = false;
            }
        }
        acting += firstActing > 0 ? 1 : 0;
        if (firstActing > 0)
            EXPECT_EQ(named, firstActing) << status;
        else
            EXPECT_TRUE(named < 0 || named > kStepsWatched) << status;
        if (!agreed || ::testing::Test::HasFailure()) ++failures;
    }
    // The generator reaches both sides: windows that come, and settings that open none.
    EXPECT_GT(acting, kCases / 4);
    EXPECT_LT(acting, kCases * 3 / 4);
}
