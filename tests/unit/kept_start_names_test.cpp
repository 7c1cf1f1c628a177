// Repeated process scans on a scripted machine: which processes have their start names read
// again, and that a process the kept names would hide is still found.
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

using namespace std::string_literals;

namespace {

constexpr uint32_t kProcesses = 40;

// A module looking for "backup.sh" on a machine of sleeping shells with identities of their own.
struct Machine {
    Machine() {
        std::snprintf(module.settings.ProcName[0], kNameSize, "%s", "backup.sh");
        module.settings.ProcNameCount = 1;
        for (uint32_t i = 1; i <= kProcesses; ++i)
            fake.processes.list.push_back(
                {i + 300, "bash", true, true, 0, "bash", "bash\0-c\0sleep 600\0"s, 1000 + i});
    }
    FakeProcess& Process(uint32_t id) { return fake.processes.list[id - 301]; }
    // One scan; the ids whose start names it read (their arguments asked for).
    std::vector<uint32_t> Scan(ProcessScan scan, bool expectFound = false) {
        fake.processes.argumentsAsked.clear();
        EXPECT_EQ(module.CheckProcesses(scan), expectFound);
        return fake.processes.argumentsAsked;
    }

    FakePlatform fake;
    ServiceModule module{fake.os};
};

TEST(KeptStartNames, RepeatedScansReadEachProcessAgainOnceInEightScans) {
    Machine machine;
    EXPECT_EQ(machine.Scan(ProcessScan::Repeated).size(), kProcesses);
    std::map<uint32_t, int> reads;
    for (uint32_t scan = 0; scan < KeptStartNames::kRereadScans; ++scan) {
        const std::vector<uint32_t> read = machine.Scan(ProcessScan::Repeated);
        EXPECT_LT(read.size(), kProcesses / 2) << "scan " << scan;
        for (uint32_t id : read) ++reads[id];
    }
    EXPECT_EQ(reads.size(), kProcesses);
    for (const auto& [id, count] : reads) EXPECT_EQ(count, 1) << "process " << id;
}

TEST(KeptStartNames, AScanAfreshReadsEveryProcessAndRepeatedScansGoOnFromIt) {
    Machine machine;
    machine.Scan(ProcessScan::Repeated);
    EXPECT_EQ(machine.Scan(ProcessScan::Afresh).size(), kProcesses);
    EXPECT_EQ(machine.Scan(ProcessScan::Afresh).size(), kProcesses);
    EXPECT_LT(machine.Scan(ProcessScan::Repeated).size(), kProcesses / 2);
}

// After a first scan has kept every process, one process changes so that its start names now
// name the listed program; the next repeated scan must read it and find it.
TEST(KeptStartNames, AChangedProcessIsReadAgainAtOnce) {
    struct Case {
        const char* what;
        void (*change)(FakeProcess& p);
        bool givenIdentity;  // false: the system gives the process no identity
    };
    const Case cases[] = {
        {"its id now names another process (a new identity)",
         [](FakeProcess& p) {
             p.identity = 99999;
             p.arguments = "bash\0backup.sh\0"s;
         },
         true},
        {"it runs another executable (exec)",
         [](FakeProcess& p) {
             p.name = "dash";
             p.arguments = "sh\0/srv/backup.sh\0"s;
         },
         true},
        {"the system gives no identity: nothing is kept",
         [](FakeProcess& p) { p.command = "backup.sh"; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Machine machine;
        if (!c.givenIdentity) machine.Process(320).identity = 0;
        machine.Scan(ProcessScan::Repeated);
        c.change(machine.Process(320));
        const std::vector<uint32_t> read = machine.Scan(ProcessScan::Repeated, true);
        ASSERT_FALSE(read.empty());
        EXPECT_EQ(read.back(), 320u);  // the scan ended at the changed process
    }
}

TEST(KeptStartNames, OtherListedNamesReadEveryProcessAgain) {
    Machine machine;
    machine.Scan(ProcessScan::Repeated);
    std::snprintf(machine.module.settings.ProcName[4], kNameSize, "%s", "rsync");
    machine.module.settings.ProcNameCount = 2;
    EXPECT_EQ(machine.Scan(ProcessScan::Repeated).size(), kProcesses);
}

// A process that renames itself keeps its id, identity and executable: repeated scans see it
// once its turn to be read again comes, a scan afresh at once; and what matched is never kept.
TEST(KeptStartNames, ARenamedProcessIsFoundWithinEightScansAndAfreshAtOnce) {
    Machine machine;
    machine.Scan(ProcessScan::Repeated);
    machine.Process(333).command = "backup.sh";
    int scans = 0;
    while (scans < static_cast<int>(KeptStartNames::kRereadScans) &&
           !machine.module.CheckProcesses(ProcessScan::Repeated))
        ++scans;
    EXPECT_LT(scans, static_cast<int>(KeptStartNames::kRereadScans));
    for (int i = 0; i < 10; ++i) {
        const std::vector<uint32_t> read = machine.Scan(ProcessScan::Repeated, true);
        ASSERT_FALSE(read.empty());
        EXPECT_EQ(read.back(), 333u) << "scan " << i;
    }

    Machine afresh;
    afresh.Scan(ProcessScan::Repeated);
    afresh.Process(333).command = "backup.sh";
    afresh.Scan(ProcessScan::Afresh, true);
}

}  // namespace
