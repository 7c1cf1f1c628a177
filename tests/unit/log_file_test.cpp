// LogFile over the fakes: where the files lie, which levels pass, the line on disk, rotation.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "log/log_file.h"
#include "tests/fakes/fake_platform.h"
#include "tests/unit/log_lines.h"

namespace {

const char kLog[] = "/opt/vespera/vespera.log";
const char kBak[] = "/opt/vespera/vespera.bak";

TEST(LogFilePaths, FollowTheDirectoryModeAndTheExecutablesBaseName) {
    struct Case {
        const char* modulePath;
        char separator;
        int32_t dirMode;
        const char* dirPath;
        const char* logPath;
        const char* bakPath;
    };
    const Case cases[] = {
        {"/opt/vespera/vespera", '/', 0, nullptr, "/opt/vespera/vespera.log",
         "/opt/vespera/vespera.bak"},
        {"/opt/vespera/vespera.bin", '/', 3, nullptr, "/opt/vespera/vespera.log",
         "/opt/vespera/vespera.bak"},
        {"/opt/v.d/vespera", '/', 0, nullptr, "/opt/v.d/vespera.log", "/opt/v.d/vespera.bak"},
        {"/opt/vespera/vespera", '/', 1, nullptr, "/home/user/vespera.log",
         "/home/user/vespera.bak"},
        {"/opt/vespera/vespera", '/', 2, "/var/log/vespera/", "/var/log/vespera/vespera.log",
         "/var/log/vespera/vespera.bak"},
        {"C:\\Vespera\\Vespera.exe", '\\', 0, nullptr, "C:\\Vespera\\Vespera.log",
         "C:\\Vespera\\Vespera.bak"},
        {"C:\\Vespera\\Vespera.exe", '\\', 2, "D:\\logs", "D:\\logs\\Vespera.log",
         "D:\\logs\\Vespera.bak"},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        fake.runtime.modulePath = c.modulePath;
        fake.runtime.separator = c.separator;
        LogFile log(fake.os, 2, c.dirMode, c.dirPath, kLogMaxSize);
        EXPECT_STREQ(log.logPath, c.logPath) << c.modulePath << " mode " << c.dirMode;
        EXPECT_STREQ(log.bakPath, c.bakPath) << c.modulePath << " mode " << c.dirMode;
        EXPECT_EQ(log.isOpen, 1u);
        EXPECT_TRUE(fake.files.Exists(c.logPath));
    }
}

TEST(LogFileThreshold, DecidesTheFileAndTheLevelsWritten) {
    struct Case {
        int32_t threshold;
        bool fileCreated;
        std::vector<std::string> tags;  // of the lines written, one write of each level 0..4
    };
    const Case cases[] = {
        {0, false, {}},
        {1, true, {"DBG", "LOG", "WRN", "ERR"}},
        {2, true, {"LOG", "WRN", "ERR"}},
        {3, true, {"WRN", "ERR"}},
        {4, true, {"ERR"}},
        {5, true, {}},
        {-1, true, {"NON", "DBG", "LOG", "WRN", "ERR"}},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        LogFile log(fake.os, c.threshold, 0, nullptr, kLogMaxSize);
        for (int32_t level = NON; level <= ERR; ++level) log.Write(level, "message\n");
        EXPECT_EQ(fake.files.Exists(kLog), c.fileCreated) << c.threshold;
        std::vector<std::string> tags;
        for (const std::string& line : SplitLines(fake.files.files[kLog])) {
            EXPECT_EQ(line.substr(19), " -" + line.substr(21, 3) + "- message\n");
            tags.push_back(line.substr(21, 3));
        }
        EXPECT_EQ(tags, c.tags) << c.threshold;
    }
}

TEST(LogFileLine, IsTheStampTheTagAndTheTextUnchanged) {
    FakePlatform fake;
    fake.clock.Set(2027, 1, 5, 3, 4, 9);
    LogFile log(fake.os, 1, 0, nullptr, kLogMaxSize);
    log.Write(ERR, "x.cpp               (  12):     100% done %s %d\n");
    EXPECT_EQ(fake.files.Content(kLog),
              "2027.01.05 03:04:09 -ERR- x.cpp               (  12):     100% done %s %d\n");
    EXPECT_GE(fake.files.flushes, 1);
}

TEST(LogFileLine, TooLongIsCutToTheBufferAndKeepsItsLineEnd) {
    struct Case {
        std::string text;
        char lastByte;
    };
    const Case cases[] = {
        {std::string(300, 'a') + "\n", '\n'},
        {std::string(300, 'b'), 'b'},
        {std::string(kLogBufferSize - 1 - 26 - 1, 'c') + "\n", '\n'},  // fits exactly
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        LogFile log(fake.os, 1, 0, nullptr, kLogMaxSize);
        log.Write(LOG, c.text.c_str());
        log.Write(LOG, "next\n");
        const std::vector<std::string> lines = SplitLines(fake.files.Content(kLog));
        ASSERT_EQ(lines.size(), c.lastByte == '\n' ? 2u : 1u);
        const std::string& first = lines[0];
        EXPECT_EQ(first.substr(0, 26), "2026.12.22 12:00:00 -LOG- ");
        const size_t cut = std::min(c.text.size(), static_cast<size_t>(kLogBufferSize - 1 - 26));
        const std::string written = fake.files.Content(kLog).substr(26, cut);
        EXPECT_EQ(written.substr(0, cut - 1), c.text.substr(0, cut - 1));
        EXPECT_EQ(written.back(), c.lastByte);
    }
}

// The rotation limit is strict: a file of exactly the limit is kept, one byte more is rotated,
// and the rotation replaces any older backup. Right after opening, the file's true size counts.
TEST(LogFileRotation, FirstLineAfterOpeningUsesTheTrueSize) {
    struct Case {
        size_t existingSize;
        bool rotated;
    };
    const Case cases[] = {{999999, false}, {1000000, false}, {1000001, true}, {3000000, true}};
    for (const Case& c : cases) {
        FakePlatform fake;
        const std::string existing(c.existingSize, 'x');
        fake.files.files[kLog] = existing;
        fake.files.files[kBak] = "older backup";
        LogFile log(fake.os, 2, 0, nullptr, kLogMaxSize);
        log.Write(LOG, "line\n");
        const std::string line = "2026.12.22 12:00:00 -LOG- line\n";
        if (c.rotated) {
            EXPECT_EQ(fake.files.Content(kBak), existing) << c.existingSize;
            EXPECT_EQ(fake.files.Content(kLog), line) << c.existingSize;
        } else {
            EXPECT_EQ(fake.files.Content(kBak), "older backup") << c.existingSize;
            EXPECT_EQ(fake.files.Content(kLog), existing + line) << c.existingSize;
        }
        EXPECT_EQ(log.isOpen, 1u);
    }
}

TEST(LogFileRotation, LinesWrittenThroughTheStreamRotateJustBeyondTheLimit) {
    FakePlatform fake;
    const std::string line = "2026.12.22 12:00:00 -LOG- line\n";
    fake.files.files[kLog] =
        std::string(kLogMaxSize - line.size(), 'x');  // first line: exactly the limit
    fake.files.files[kBak] = "older backup";
    LogFile log(fake.os, 2, 0, nullptr, kLogMaxSize);

    log.Write(LOG, "line\n");
    EXPECT_EQ(fake.files.Content(kLog).size(), static_cast<size_t>(kLogMaxSize));
    log.Write(LOG, "line\n");  // the file was exactly at the limit: kept
    EXPECT_EQ(fake.files.Content(kBak), "older backup");
    const std::string full = fake.files.Content(kLog);
    EXPECT_EQ(full.size(), kLogMaxSize + line.size());

    log.Write(LOG, "line\n");  // now beyond it: this line begins the new file
    EXPECT_EQ(fake.files.Content(kBak), full);
    EXPECT_EQ(fake.files.Content(kLog), line);
}

TEST(LogFileRotation, UnreadablePositionWritesWithoutRotating) {
    FakePlatform fake;
    const std::string existing(kLogMaxSize + 10, 'x');
    fake.files.files[kLog] = existing;
    fake.files.failTell = true;
    LogFile log(fake.os, 2, 0, nullptr, kLogMaxSize);
    log.Write(LOG, "line\n");
    EXPECT_FALSE(fake.files.Exists(kBak));
    EXPECT_EQ(fake.files.Content(kLog), existing + "2026.12.22 12:00:00 -LOG- line\n");
}

// The log's own line that `count` lines were lost, with its source line number blanked as
// Blank does.
std::string LostLine(unsigned count) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "2026.12.22 12:00:00 -WRN- %-20s(    ):     %u log lines could not be written "
                  "and are lost\n",
                  "log_file.cpp", count);
    return text;
}

// The text with the source line number of every log_file.cpp line blanked.
std::string Blank(std::string text) {
    const std::string source = "log_file.cpp        (";
    for (size_t at = text.find(source); at != std::string::npos; at = text.find(source, at + 1))
        text.replace(at + source.size(), 4, "    ");
    return text;
}

std::string Notice(LogFile& log) {
    char text[1024];
    return log.TakeNotice(text, sizeof text) ? std::string(text) : std::string();
}

// A full log whose backup cannot be replaced stops growing at its limit: the old backup stays
// whole, the lines are lost and counted, the rename is tried again at each line, and this is
// said once. Once the backup can be replaced the next line rotates and says how many were lost.
TEST(LogFileRotation, AnUnreplaceableBackupStopsTheLogAtItsLimitAndIsSaidOnce) {
    FakePlatform fake;
    const std::string existing(kLogMaxSize + 10, 'x');
    fake.files.files[kLog] = existing;
    fake.files.files[kBak] = "older backup";
    fake.files.failRename = true;
    LogFile log(fake.os, 2, 0, nullptr, kLogMaxSize);
    for (int i = 0; i < 5; ++i) log.Write(LOG, "lost\n");
    EXPECT_EQ(fake.files.renames, 5);  // tried again at each line
    EXPECT_EQ(fake.files.Content(kLog), existing);
    EXPECT_EQ(fake.files.Content(kBak), "older backup");
    EXPECT_EQ(Notice(log), std::string("Log file ") + kLog + " has reached its limit of " +
                               std::to_string(kLogMaxSize) + " bytes and the backup " + kBak +
                               " cannot be replaced: no more lines are written to it until the "
                               "backup can be");
    log.Write(LOG, "lost too\n");
    EXPECT_EQ(Notice(log), "");  // said once

    fake.files.failRename = false;  // the fault passes: the next line rotates
    log.Write(LOG, "three\n");
    EXPECT_EQ(fake.files.Content(kBak), existing);
    EXPECT_EQ(Blank(fake.files.Content(kLog)), LostLine(6) + "2026.12.22 12:00:00 -LOG- three\n");
    EXPECT_EQ(Notice(log), "");
}

// A reopen that fails after a rotation loses only the lines written while the fault lasts: each
// later line tries the open again, and the first that succeeds is kept with all after it, after
// the line that says how many were lost.
TEST(LogFileRotation, FailedReopenIsRetriedAtEachLaterLine) {
    FakePlatform fake;
    const std::string existing(kLogMaxSize + 1, 'x');
    fake.files.files[kLog] = existing;
    LogFile log(fake.os, 2, 0, nullptr, kLogMaxSize);
    fake.files.failAllOpens = true;
    const int opensBefore = fake.files.opens;
    log.Write(LOG, "lost\n");
    log.Write(ERR, "lost too\n");
    EXPECT_EQ(fake.files.opens, opensBefore + 2);
    EXPECT_EQ(log.isOpen, 0u);
    EXPECT_EQ(fake.files.Content(kBak), existing);
    EXPECT_FALSE(fake.files.Exists(kLog));
    EXPECT_TRUE(fake.files.streams.empty());
    EXPECT_EQ(Notice(log), std::string("Log file ") + kLog +
                               " cannot be opened (error 5): no log "
                               "is written");

    log.Write(DBG, "below the threshold\n");  // filtered before any open is tried
    EXPECT_EQ(fake.files.opens, opensBefore + 2);
    fake.files.failAllOpens = false;
    log.Write(LOG, "kept\n");
    log.Write(LOG, "kept too\n");
    EXPECT_EQ(log.isOpen, 1u);
    EXPECT_EQ(Blank(fake.files.Content(kLog)),
              LostLine(2) + "2026.12.22 12:00:00 -LOG- kept\n2026.12.22 12:00:00 -LOG- kept too\n");
    EXPECT_EQ(fake.files.Content(kBak), existing);
    EXPECT_EQ(Notice(log), "");

    log.Close();  // a closed log is not reopened by a later line
    log.Write(LOG, "after close\n");
    EXPECT_EQ(log.isOpen, 0u);
}

// A log refused at its name says why, once, whatever the level of the lines that follow.
TEST(LogFileOpen, ARefusedLogSaysWhyOnce) {
    struct Case {
        OpenRefusal refusal;
        const char* why;
    };
    const Case cases[] = {
        {OpenRefusal::Link, "is not written: it is a link to another file"},
        {OpenRefusal::Directory, "is not written: it is a directory"},
        {OpenRefusal::NotPlainFile,
         "is not written: it is not a plain file (a FIFO, socket or "
         "device)"},
        {OpenRefusal::HardLinked,
         "is not written: it has more than one link (a hard link to "
         "another file)"},
        {OpenRefusal::Failed, "cannot be opened (error 5): no log is written"},
    };
    for (const Case& c : cases) {
        FakePlatform fake;
        if (c.refusal == OpenRefusal::Failed)
            fake.files.failOpen.insert(kLog);
        else
            fake.files.refusals[kLog] = c.refusal;
        LogFile log(fake.os, 2, 0, nullptr, kLogMaxSize);
        EXPECT_EQ(log.isOpen, 0u);
        EXPECT_EQ(Notice(log), std::string("Log file ") + kLog + " " + c.why);
        for (int32_t level = DBG; level <= ERR; ++level) log.Write(level, "dropped\n");
        EXPECT_EQ(Notice(log), "");
        EXPECT_EQ(fake.files.opens, 1);  // a log refused at its start is not tried again
    }
    FakePlatform fake;  // open: nothing to say
    LogFile log(fake.os, 2, 0, nullptr, kLogMaxSize);
    EXPECT_EQ(Notice(log), "");
}

// A write that fails loses its line whole; the first line written after the fault says how many
// were lost, and the lines after it are as usual.
TEST(LogFileWrite, AFailedWriteLosesTheLineWholeAndTheNextSaysHowMany) {
    FakePlatform fake;
    LogFile log(fake.os, 2, 0, nullptr, kLogMaxSize);
    log.Write(LOG, "one\n");
    fake.files.failWrites = true;
    for (int i = 0; i < 3; ++i) log.Write(WRN, "lost\n");
    EXPECT_EQ(fake.files.Content(kLog), "2026.12.22 12:00:00 -LOG- one\n");
    fake.files.failWrites = false;
    log.Write(LOG, "two\n");
    log.Write(LOG, "three\n");
    EXPECT_EQ(Blank(fake.files.Content(kLog)), "2026.12.22 12:00:00 -LOG- one\n" + LostLine(3) +
                                                   "2026.12.22 12:00:00 -LOG- two\n"
                                                   "2026.12.22 12:00:00 -LOG- three\n");
    EXPECT_EQ(Notice(log), "");
}

// A path beyond the buffer gives no log at all: never one whose cut name points elsewhere.
TEST(LogFilePaths, APathThatDoesNotFitOpensNothing) {
    struct Case {
        size_t directoryLength;
        bool opens;
    };
    // The log's path is the directory and "/vespera.log", 12 bytes, then its NUL.
    const Case cases[] = {
        {kLogPathSize - 13, true}, {kLogPathSize - 12, false}, {kLogPathSize + 10, false}};
    for (const Case& c : cases) {
        FakePlatform fake;
        const std::string directory = "/" + std::string(c.directoryLength - 1, 'd');
        fake.runtime.modulePath = directory + "/vespera";
        LogFile log(fake.os, 2, 0, nullptr, kLogMaxSize);
        log.Write(LOG, "line\n");
        EXPECT_EQ(log.isOpen, c.opens ? 1u : 0u) << c.directoryLength;
        EXPECT_EQ(fake.files.opens, c.opens ? 1 : 0) << c.directoryLength;
        EXPECT_EQ(std::string(log.logPath), c.opens ? directory + "/vespera.log" : "");
    }
}

TEST(LogFileOpen, FailedOpenDropsEveryLine) {
    FakePlatform fake;
    fake.files.failOpen.insert(kLog);
    LogFile log(fake.os, -1, 0, nullptr, kLogMaxSize);
    log.Write(ERR, "lost\n");
    EXPECT_EQ(log.isOpen, 0u);
    EXPECT_FALSE(fake.files.Exists(kLog));
}

TEST(LogFileOpen, CloseEndsTheStreamAndLaterLinesAreDropped) {
    FakePlatform fake;
    LogFile log(fake.os, 1, 0, nullptr, kLogMaxSize);
    log.Write(LOG, "kept\n");
    log.Close();
    EXPECT_EQ(log.isOpen, 0u);
    EXPECT_TRUE(fake.files.streams.empty());
    log.Write(LOG, "dropped\n");
    EXPECT_EQ(fake.files.Content(kLog), "2026.12.22 12:00:00 -LOG- kept\n");
}

}  // namespace
