// CheckProcesses against a scripted process list: what matches, what is skipped, what is logged.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"
#include "tests/unit/log_lines.h"

namespace {

const std::string kLogPath = "/opt/vespera/vespera.log";
const char kSource[] = "process_probe.cpp";
const char kStopped[] = "     LapTime=[ 12,  3, 7] --- All process stopped!";

std::string UnderExecute(const std::string& slotText) {
    return "     LapTime=[ 12,  3, 7] --- [" + slotText + "] Under execute!";
}

// Processes 1..n named "idle<i>", with the given ones replaced.
std::vector<FakeProcess> Machine(int n, std::vector<std::pair<int, FakeProcess>> special = {}) {
    std::vector<FakeProcess> list;
    for (int i = 1; i <= n; ++i)
        list.push_back({static_cast<uint32_t>(i * 4), "idle" + std::to_string(i)});
    for (auto& [position, process] : special) {
        process.id = static_cast<uint32_t>(position * 4);
        list[position - 1] = process;
    }
    return list;
}

struct ProbeCase {
    const char* what;
    std::vector<FakeProcess> processes;
    std::array<const char*, kProcSlots> slots;  // as the settings reader leaves them: lower case
    uint32_t enumError;
    bool running;
    std::vector<LoggedMessage> lines;
    int examined;  // how many processes of the list are opened, in order; -1: all of them
};

const std::string kLong40 = "AVeryLongExecutableNameOfFortyChars.exe";  // 39 characters
const std::string kLong32 = "abcdefghijklmnopqrstuvwxyz012345";         // 32 characters
const std::string kLong32Cut = kLong32.substr(0, 31);

std::vector<ProbeCase> Cases() {
    return {
        {"a name without its extension does not match",
         Machine(3, {{2, {0, "notepad.exe"}}}),
         {"notepad"}, 0, false, {{"LOG", kSource, kStopped}}, -1},
        {"an upper-case executable name matches its lower-case slot",
         Machine(3, {{2, {0, "Notepad.EXE"}}}),
         {"notepad.exe"}, 0, true, {{"LOG", kSource, UnderExecute("notepad.exe")}}, 2},
        {"slot 3 matches with slot 0 empty",
         Machine(3, {{3, {0, "calc.exe"}}}),
         {"", "", "", "calc.exe"}, 0, true, {{"LOG", kSource, UnderExecute("calc.exe")}}, -1},
        {"the first matching process of the list is reported and ends the scan",
         Machine(5, {{2, {0, "b.exe"}}, {4, {0, "a.exe"}}}),
         {"a.exe", "b.exe"}, 0, true, {{"LOG", kSource, UnderExecute("b.exe")}}, 2},
        {"processes that cannot be opened or have no module list are skipped silently",
         Machine(3, {{1, {0, "a.exe", false}}, {2, {0, "a.exe", true, false}}}),
         {"a.exe"}, 0, false, {{"LOG", kSource, kStopped}}, -1},
        {"a base-name failure is logged and the scan goes on to a match",
         Machine(3, {{1, {0, "a.exe", true, true, 299}}, {3, {0, "a.exe"}}}),
         {"a.exe"}, 0, true,
         {{"ERR", kSource, "     Error --- GetModuleBaseName(); function error! [299]"},
          {"LOG", kSource, UnderExecute("a.exe")}}, -1},
        {"a base-name failure without a later match ends with all stopped",
         Machine(2, {{2, {0, "a.exe", true, true, 31}}}),
         {"a.exe"}, 0, false,
         {{"ERR", kSource, "     Error --- GetModuleBaseName(); function error! [31]"},
          {"LOG", kSource, kStopped}}, -1},
        {"a failed enumeration writes only its error line",
         Machine(3, {{1, {0, "a.exe"}}}),
         {"a.exe"}, 5, false,
         {{"ERR", kSource, "     Error --- EnumProcesses(); function error! [5]"}}, 0},
        {"the 300th process of a busy machine is examined",
         Machine(400, {{300, {0, "late.exe"}}}),
         {"late.exe"}, 0, true, {{"LOG", kSource, UnderExecute("late.exe")}}, 300},
        {"exactly 256 processes: the last one is examined",
         Machine(256, {{256, {0, "last.exe"}}}),
         {"last.exe"}, 0, true, {{"LOG", kSource, UnderExecute("last.exe")}}, -1},
        {"a base name of 32 characters or more is compared by its first 31",
         Machine(3, {{2, {0, kLong40}}}),
         {"averylongexecutablenameoffortyc"}, 0, true,
         {{"LOG", kSource, UnderExecute("averylongexecutablenameoffortyc")}}, 2},
        {"a 32-character base name matches the slot cut to 31",
         Machine(3, {{3, {0, kLong32}}}),
         {"x.exe", kLong32Cut.c_str()}, 0, true,
         {{"LOG", kSource, UnderExecute(kLong32Cut)}}, -1},
    };
}

// A module with its log open, the counters set and the slots configured.
struct Probe {
    explicit Probe(const std::array<const char*, kProcSlots>& slots) {
        module.OpenLog(DBG);
        module.lapMinutes = 12;
        module.extendMinutes = 3;
        module.idleMinutes = 7;
        for (int i = 0; i < kProcSlots; ++i) {
            const char* text = slots[i] != nullptr ? slots[i] : "";
            std::snprintf(module.settings.ProcName[i], kNameSize, "%s", text);
            if (text[0] != '\0') ++module.settings.ProcNameCount;
        }
    }
    std::vector<LoggedMessage> Lines() { return LoggedMessages(fake.files, kLogPath); }

    FakePlatform fake;
    ServiceModule module{fake.os};
};

TEST(ProcessProbe, ResultLinesAndVisitedProcessesFollowTheList) {
    for (const ProbeCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        Probe probe(c.slots);
        FakeProcesses& processes = probe.fake.processes;
        processes.list = c.processes;
        processes.enumError = c.enumError;

        EXPECT_EQ(probe.module.CheckProcesses(), c.running);
        EXPECT_EQ(probe.Lines(), c.lines);

        const size_t examined = c.examined < 0 ? c.processes.size() : size_t(c.examined);
        std::vector<uint32_t> expectedOpened;
        for (size_t i = 0; i < examined; ++i) expectedOpened.push_back(c.processes[i].id);
        EXPECT_EQ(processes.opened, expectedOpened);
        // Every handle opened is closed, one at a time.
        EXPECT_EQ(processes.openNow, 0);
        EXPECT_LE(processes.maxOpen, 1);
        EXPECT_EQ(processes.badCloses, 0);
        for (uint32_t access : processes.accesses) EXPECT_EQ(access, 0x0410u);
    }
}

TEST(ProcessProbe, NoConfiguredNameEnumeratesNothingAndLogsNothing) {
    Probe probe({"a.exe"});
    probe.module.settings.ProcNameCount = 0;  // the count decides, not the slots
    probe.fake.processes.list = Machine(3, {{1, {0, "a.exe"}}});
    EXPECT_FALSE(probe.module.CheckProcesses());
    EXPECT_TRUE(probe.fake.processes.enumCapacities.empty());
    EXPECT_TRUE(probe.fake.processes.opened.empty());
    EXPECT_TRUE(probe.Lines().empty());
}

TEST(ProcessProbe, TheIdListGrowsOnceAndIsKeptForLaterScans) {
    Probe probe({"late.exe"});
    FakePlatform& fake = probe.fake;
    ServiceModule& module = probe.module;
    fake.processes.list = Machine(700, {{650, {0, "late.exe"}}});
    ASSERT_TRUE(module.CheckProcesses());
    const size_t sized = module.processIds.size();
    const uint32_t* storage = module.processIds.data();
    EXPECT_GE(sized, 700u);
    // Each enumeration that filled the list was followed by one with twice the room.
    const auto& first = fake.processes.enumCapacities;
    ASSERT_GE(first.size(), 2u);
    for (size_t i = 1; i < first.size(); ++i) EXPECT_EQ(first[i], 2 * first[i - 1]);

    fake.processes.enumCapacities.clear();
    EXPECT_TRUE(module.CheckProcesses());
    EXPECT_EQ(fake.processes.enumCapacities,
              std::vector<uint32_t>{static_cast<uint32_t>(sized * sizeof(uint32_t))});
    EXPECT_EQ(module.processIds.data(), storage);
    EXPECT_EQ(module.processIds.size(), sized);
}

}  // namespace
