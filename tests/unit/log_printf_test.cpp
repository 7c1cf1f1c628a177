// OpenLog, LogPrintf and CloseLog on the module: the one process-wide log.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"
#include "tests/unit/log_lines.h"

namespace {

const char kLog[] = "/opt/vespera/vespera.log";

TEST(LogPrintf, DoesNothingWithoutALog) {
    FakePlatform fake;
    ServiceModule module(fake.os);
    module.LogPrintf(ERR, "%-20s(%4d): before\n", "x.cpp", 1);
    module.OpenLog(2);
    module.CloseLog();
    EXPECT_EQ(module.logFile, nullptr);
    module.LogPrintf(ERR, "%-20s(%4d): after\n", "x.cpp", 2);
    EXPECT_EQ(fake.files.Content(kLog), "");
    EXPECT_TRUE(fake.files.streams.empty());
}

TEST(LogPrintf, ThresholdZeroCreatesNoFile) {
    FakePlatform fake;
    ServiceModule module(fake.os);
    module.OpenLog(0);
    module.LogPrintf(ERR, "%-20s(%4d): nothing\n", "x.cpp", 1);
    EXPECT_NE(module.logFile, nullptr);
    EXPECT_EQ(fake.files.opens, 0);
    EXPECT_TRUE(fake.files.files.empty());
}

// A module told to log every level writes them all at any threshold, 0 (no log) included.
TEST(LogPrintf, EveryLevelIsWrittenWhenTheModuleLogsEveryLevel) {
    for (const int32_t threshold : {0, 2, 4}) {
        FakePlatform fake;
        ServiceModule module(fake.os);
        module.logsEveryLevel = true;
        module.OpenLog(threshold);
        std::string tags;
        for (const int32_t level : {DBG, LOG, ERR})
            module.LogPrintf(level, "%-20s(%4d): x\n", "x.cpp", 1);
        for (const std::string& line : SplitLines(fake.files.Content(kLog)))
            tags += ParseLogLine(line).tag;
        EXPECT_EQ(tags, "DBGLOGERR") << threshold;
    }
}

TEST(LogPrintf, PrefixesTheSourceNameAndLineThroughVlog) {
    FakePlatform fake;
    ServiceModule module(fake.os);
    module.OpenLog(1);
    const int line = __LINE__ + 1;
    module.VLOG(DBG, "   Section %s=%d\n", "Mode", 2);
    const LogLine parsed = ParseLogLine(fake.files.Content(kLog));
    ASSERT_TRUE(parsed.ok) << fake.files.Content(kLog);
    EXPECT_EQ(parsed.tag, "DBG");
    EXPECT_EQ(parsed.source, "log_printf_test.cpp ");
    EXPECT_EQ(parsed.sourceLine, line);
    EXPECT_EQ(parsed.body, "   Section Mode=2\n");
}

// A text that reaches the log as an argument is written as it is, percent signs included.
TEST(LogPrintf, PercentSignInAnArgumentIsWrittenUnchanged) {
    const char* const names[] = {"100%", "%s%d%n", "pc%%01", "%"};
    for (const char* name : names) {
        FakePlatform fake;
        ServiceModule module(fake.os);
        module.OpenLog(2);
        module.LogPrintf(LOG, "%-20s(%4d):     HostName%02d=[%s]\n", "probe.cpp", 7, 3, name);
        EXPECT_EQ(ParseLogLine(fake.files.Content(kLog)).body,
                  std::string("     HostName03=[") + name + "]\n");
    }
}

TEST(LogPrintf, LongMessageIsCutAndKeepsItsLineEnd) {
    FakePlatform fake;
    ServiceModule module(fake.os);
    module.OpenLog(2);
    const std::string longText(400, 'q');
    module.LogPrintf(LOG, "%-20s(%4d):     %s\n", "x.cpp", 1, longText.c_str());
    module.LogPrintf(LOG, "%-20s(%4d):     next\n", "x.cpp", 2);
    const std::vector<std::string> lines = SplitLines(fake.files.Content(kLog));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), static_cast<size_t>(kLogBufferSize - 1));
    EXPECT_EQ(lines[0].back(), '\n');
    EXPECT_EQ(ParseLogLine(lines[1]).body, "     next\n");
}

TEST(LogPrintf, OpenLogClosesTheEarlierLog) {
    FakePlatform fake;
    ServiceModule module(fake.os);
    module.OpenLog(2);
    module.OpenLog(4);
    EXPECT_EQ(fake.files.streams.size(), 1u);
    module.LogPrintf(LOG, "%-20s(%4d): dropped\n", "x.cpp", 1);
    module.LogPrintf(ERR, "%-20s(%4d): kept\n", "x.cpp", 2);
    const std::vector<std::string> lines = SplitLines(fake.files.Content(kLog));
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(ParseLogLine(lines[0]).body, " kept\n");
}

// Two threads write at once, once without rotation and once rotating every few dozen lines:
// every line on disk is whole, and each writer's lines keep their order. Without rotation every
// line is there; with it, only what the last file and its one backup hold.
TEST(LogPrintfConcurrent, TwoThreadsWriteWholeLinesOnly) {
    struct Case {
        uint32_t maxSize;
        bool allKept;
    };
    const Case cases[] = {{kLogMaxSize, true}, {4000, false}};
    for (const Case& c : cases) {
        FakePlatform fake;
        ServiceModule module(fake.os);
        module.OpenLog(1);
        module.logFile->maxSize = c.maxSize;
        const int perThread = 2000;
        const auto writer = [&](const char* name) {
            for (int i = 0; i < perThread; ++i)
                module.LogPrintf(LOG, "%-20s(%4d):     writer=%s seq=%05d\n", "thread.cpp", 1, name,
                                 i);
        };
        std::thread a(writer, "A");
        std::thread b(writer, "B");
        a.join();
        b.join();
        module.CloseLog();

        const std::string all =
            fake.files.Content("/opt/vespera/vespera.bak") + fake.files.Content(kLog);
        int next[2] = {0, 0};
        int lines = 0;
        for (const std::string& line : SplitLines(all)) {
            const LogLine parsed = ParseLogLine(line);
            ASSERT_TRUE(parsed.ok) << line;
            ASSERT_EQ(parsed.body.size(), std::string("     writer=A seq=00000\n").size()) << line;
            ASSERT_EQ(parsed.body.compare(0, 12, "     writer="), 0) << line;
            ASSERT_TRUE(parsed.body[12] == 'A' || parsed.body[12] == 'B') << line;
            const int who = parsed.body[12] == 'A' ? 0 : 1;
            const int seq = std::stoi(parsed.body.substr(18, 5));
            EXPECT_GE(seq, next[who]) << line;
            next[who] = seq + 1;
            ++lines;
        }
        if (c.allKept) {
            EXPECT_EQ(lines, 2 * perThread);
        } else {
            EXPECT_GT(lines, 0);
            EXPECT_LE(all.size(),
                      2u * c.maxSize + 200u);  // two generations, each just past the limit
        }
    }
}

}  // namespace

namespace {

// As a service, every line the log is given goes to the journal at its level, whatever the log
// file's threshold (which still decides the file): the message without its source prefix and
// indent, with the place in the source beside it.
TEST(LogPrintf, AsAServiceEveryLineGoesToTheJournalWhateverTheThreshold) {
    struct Case {
        int32_t threshold;
        bool asService;
        bool always;
        std::vector<int32_t> levels;  // of the lines that reach the journal
    };
    const std::vector<int32_t> every = {DBG, LOG, WRN, ERR};
    const Case cases[] = {
        {DBG, true, false, every}, {WRN, true, false, every}, {ERR, true, true, every},
        {0, true, false, every},   {5, true, false, every},   {-1, true, false, every},
        {DBG, false, false, {}},   {0, false, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.threshold);
        FakePlatform fake;
        ServiceModule module(fake.os);
        module.runningAsService = c.asService;
        module.OpenLog(c.threshold);
        std::vector<int> lines;
        for (int32_t level : every) {
            const LogSource source{"x.cpp", 10 + level, "Probe"};
            module.LogPrintfFrom(source, level, c.always, "%-20s(%4d):     level %d\n", "x.cpp",
                                 10 + level, level);
        }
        std::vector<int32_t> levels;
        for (const auto& line : fake.eventLog.journal) {
            levels.push_back(line.level);
            EXPECT_EQ(line.line, "level " + std::to_string(line.level));
            EXPECT_EQ(line.codeFile, "x.cpp");
            EXPECT_EQ(line.codeLine, static_cast<uint32_t>(10 + line.level));
            EXPECT_EQ(line.codeFunction, "Probe");
        }
        EXPECT_EQ(levels, c.levels);
        // The file keeps only what its threshold lets through, as before.
        const bool on = c.threshold != 0;
        const size_t inFile =
            !on ? 0
            : c.always
                ? every.size()
                : static_cast<size_t>(std::count_if(every.begin(), every.end(),
                                                    [&](int32_t l) { return l >= c.threshold; }));
        EXPECT_EQ(SplitLines(fake.files.Content(kLog)).size(), inFile);
    }
}

// The macros give the journal the place of the call; a line whose text does not begin with its
// source's prefix, or has no source, goes whole (its line end aside).
TEST(LogPrintf, TheJournalGetsTheMessageWithoutThePrefixAndThePlaceOfTheCall) {
    FakePlatform fake;
    ServiceModule module(fake.os);
    module.runningAsService = true;
    module.OpenLog(0);
    module.VLOG(WRN, "     Warning --- 100%% [%s]\n", "a b");
    const int callLine = __LINE__ - 1;
    module.LogPrintf(ERR, "%-20s(%4d): plain\r\n", "y.cpp", 3);
    module.LogPrintfFrom(LogSource{"z.cpp", 4, "F"}, LOG, false, "not prefixed\n");
    ASSERT_EQ(fake.eventLog.journal.size(), 3u);
    EXPECT_EQ(fake.eventLog.journal[0].line, "Warning --- 100% [a b]");
    EXPECT_EQ(fake.eventLog.journal[0].codeFile, "log_printf_test.cpp");
    EXPECT_EQ(fake.eventLog.journal[0].codeLine, static_cast<uint32_t>(callLine));
    EXPECT_EQ(fake.eventLog.journal[0].codeFunction, "TestBody");
    EXPECT_EQ(fake.eventLog.journal[1].line, "y.cpp               (   3): plain");
    EXPECT_EQ(fake.eventLog.journal[1].codeFile, "");
    EXPECT_EQ(fake.eventLog.journal[1].codeLine, 0u);
    EXPECT_EQ(fake.eventLog.journal[2].line, "not prefixed");
}

}  // namespace

namespace {

// The log's own warning reaches the user once: on standard error in a direct run, as a warning
// in the event log in a service run. A log that opens says nothing.
TEST(LogPrintf, ARefusedLogIsSaidOnceWhereTheUserLooks) {
    const std::string said = std::string("Log file ") + kLog + " is not written: it is a directory";
    for (const bool asService : {false, true}) {
        FakePlatform fake;
        fake.files.refusals[kLog] = OpenRefusal::Directory;
        ServiceModule module(fake.os);
        std::strcpy(module.serviceName, "Vespera");
        module.runningAsService = asService;
        module.OpenLog(2);
        for (int i = 0; i < 3; ++i) module.LogPrintf(ERR, "%-20s(%4d): line\n", "x.cpp", i);
        if (asService) {
            ASSERT_EQ(fake.eventLog.entries.size(), 1u);
            EXPECT_EQ(fake.eventLog.entries[0].type, kEventLogWarningType);
            EXPECT_EQ(fake.eventLog.entries[0].text, said);
            EXPECT_EQ(fake.console.err, "");
        } else {
            EXPECT_EQ(fake.console.err, "Vespera: " + said + "\n");
            EXPECT_TRUE(fake.eventLog.entries.empty());
        }
        EXPECT_EQ(fake.console.out, "");
    }
    FakePlatform fake;
    ServiceModule module(fake.os);
    module.runningAsService = false;
    module.OpenLog(2);
    module.LogPrintf(ERR, "%-20s(%4d): line\n", "x.cpp", 1);
    EXPECT_EQ(fake.console.err, "");
}

}  // namespace
