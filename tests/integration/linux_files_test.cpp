// The Linux file streams on real files, and the log rotating on them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "log/log_file.h"
#include "platform/linux/files.h"
#include "tests/fakes/fake_platform.h"
#include "tests/integration/file_text.h"
#include "tests/integration/scratch_directory.h"

namespace {

TEST(LinuxFiles, AppendsReportsPositionAndSize) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = WriteFileText(dir / "vespera.log", "old\n");
    LinuxFiles files;

    Handle stream = files.OpenAppend(path.c_str());
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(files.Write(stream, "new line\n", 9), 9u);
    files.Flush(stream);
    EXPECT_EQ(files.Tell(stream), 13);
    EXPECT_EQ(files.FileSize(path.c_str()), 13);
    EXPECT_EQ(ReadFileText(path), "old\nnew line\n");  // flushed: visible to another reader
    files.Close(stream);

    const std::string created = dir / "created.log";
    stream = files.OpenAppend(created.c_str());
    ASSERT_NE(stream, 0u);
    files.Close(stream);
    EXPECT_EQ(files.FileSize(created.c_str()), 0);
}

TEST(LinuxFiles, FailuresAreReported) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    LinuxFiles files;
    const std::string missing = dir / "missing.log";
    const std::string inMissingDir = dir / "no/such/dir.log";
    EXPECT_EQ(files.OpenAppend(inMissingDir.c_str()), 0u);
    EXPECT_EQ(files.FileSize(missing.c_str()), -1);
    EXPECT_FALSE(files.Remove(missing.c_str()));
    EXPECT_FALSE(files.Rename(missing.c_str(), (dir / "other.log").c_str()));
    EXPECT_EQ(files.Tell(0), -1);
}

TEST(LinuxFiles, RenameAndRemove) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    LinuxFiles files;
    const std::string log = WriteFileText(dir / "vespera.log", "current");
    const std::string bak = WriteFileText(dir / "vespera.bak", "older");
    EXPECT_TRUE(files.Remove(bak.c_str()));
    EXPECT_EQ(files.FileSize(bak.c_str()), -1);
    EXPECT_TRUE(files.Rename(log.c_str(), bak.c_str()));
    EXPECT_EQ(ReadFileText(bak), "current");
    EXPECT_EQ(files.FileSize(log.c_str()), -1);
}

TEST(LinuxFiles, RenameReplacesTheTargetInOneStep) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    LinuxFiles files;
    const std::string log = WriteFileText(dir / "vespera.log", "current");
    const std::string bak = WriteFileText(dir / "vespera.bak", "older");
    EXPECT_TRUE(files.Rename(log.c_str(), bak.c_str()));
    EXPECT_EQ(ReadFileText(bak), "current");
    EXPECT_EQ(files.FileSize(log.c_str()), -1);
}

// Only a regular file at the path itself is opened: a symbolic link (to a file, or dangling, which
// would create its target), a FIFO (which would block) or a directory is refused, and the file
// a link names stays as it was.
TEST(LinuxFiles, OpenAppendRefusesWhatIsNotARegularFile) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    LinuxFiles files;
    const std::string victim = WriteFileText(dir / "victim", "kept\n");
    const std::string toFile = dir / "to-file.log";
    const std::string dangling = dir / "dangling.log";
    const std::string fifo = dir / "fifo.log";
    const std::string directory = dir / "directory.log";
    ASSERT_EQ(symlink(victim.c_str(), toFile.c_str()), 0);
    ASSERT_EQ(symlink((dir / "created-through-link").c_str(), dangling.c_str()), 0);
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(directory.c_str(), 0700), 0);
    for (const std::string& path : {toFile, dangling, fifo, directory})
        EXPECT_EQ(files.OpenAppend(path.c_str()), 0u) << path;
    EXPECT_EQ(ReadFileText(victim), "kept\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "created-through-link"));

    // The stream of a regular file appends in place, and its descriptor is not inherited.
    const std::string plain = WriteFileText(dir / "plain.log", "a\n");
    const Handle stream = files.OpenAppend(plain.c_str());
    ASSERT_NE(stream, 0u);
    const int fd = fileno(reinterpret_cast<FILE*>(stream));
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(files.Write(stream, "b\n", 2), 2u);
    files.Close(stream);
    EXPECT_EQ(ReadFileText(plain), "a\nb\n");
}

// Write permission for anyone but root, by owner, group and mode, on a real file (needs root to
// give the file away).
TEST(LinuxFiles, WritableByOthersReadsOwnerGroupAndMode) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to change a file's owner";
    struct Case {
        uid_t uid;
        gid_t gid;
        mode_t mode;
        bool writable;
    };
    const Case cases[] = {
        {0, 0, 0644, false},    {0, 0, 0664, false},    {0, 0, 0646, true},
        {1000, 0, 0644, true},  {1000, 0, 0444, false}, {0, 1000, 0664, true},
        {0, 1000, 0644, false},
    };
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    LinuxFiles files;
    const std::string path = WriteFileText(dir / "vespera.ini", "[Settings]\n");
    for (const Case& c : cases) {
        ASSERT_EQ(chown(path.c_str(), c.uid, c.gid), 0);
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        EXPECT_EQ(files.WritableByOthers(path.c_str()), c.writable)
            << c.uid << ":" << c.gid << " " << std::oct << c.mode;
    }
    EXPECT_FALSE(files.WritableByOthers((dir / "missing").c_str()));
}

// The log on real streams: a file beyond the limit when opened is rotated by the first line,
// replacing the older backup; a file within it is appended to.
TEST(LinuxFiles, LogRotatesOnRealFiles) {
    struct Case {
        size_t existingSize;
        bool rotated;
    };
    const Case cases[] = {{100, false}, {101, true}};
    for (const Case& c : cases) {
        ScratchDirectory dir;
        ASSERT_TRUE(dir.ok());
        const std::string existing(c.existingSize, 'x');
        const std::string logPath = WriteFileText(dir / "vespera.log", existing);
        const std::string bakPath = WriteFileText(dir / "vespera.bak", "older backup");
        FakePlatform fake;
        fake.runtime.modulePath = dir / "vespera";
        LinuxFiles files;
        Platform os{fake.clock,      fake.runtime,   fake.profile,
                    files,           fake.registry,  fake.services,
                    fake.dispatcher, fake.eventLog,  fake.console,
                    fake.power,      fake.processes, fake.icmp,
                    fake.messages,   fake.strings,   fake.text,
                    fake.dialogs,    fake.com,       1};
        {
            LogFile log(os, 2, 0, nullptr, 100);
            log.Write(LOG, "first\n");
        }
        const std::string line = "2026.12.22 12:00:00 -LOG- first\n";
        EXPECT_EQ(ReadFileText(bakPath), c.rotated ? existing : "older backup") << c.existingSize;
        EXPECT_EQ(ReadFileText(logPath), c.rotated ? line : existing + line) << c.existingSize;
    }
}

// The real streams, with the opens after the first refused while `refuseOpens` is set: the fault
// of a reopen that fails after a rotation.
class RefusingFiles : public LinuxFiles {
public:
    Handle OpenAppend(const char* path) override {
        if (refuseOpens) return 0;
        return LinuxFiles::OpenAppend(path);
    }
    bool refuseOpens = false;
};

// A rename that fails on real files (the backup's name is taken by a directory that is not
// empty) keeps that backup whole and the lines in the log; once the name is free the next line
// rotates. A reopen that fails loses only the lines of the fault, and the log goes on.
TEST(LinuxFiles, LogKeepsTheBackupAndItsLinesThroughFailedRenamesAndReopens) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string existing(101, 'x');
    const std::string logPath = WriteFileText(dir / "vespera.log", existing);
    const std::string bakPath = dir / "vespera.bak";
    ASSERT_EQ(mkdir(bakPath.c_str(), 0700), 0);
    const std::string kept = WriteFileText(bakPath + "/kept", "older backup");
    FakePlatform fake;
    fake.runtime.modulePath = dir / "vespera";
    RefusingFiles files;
    Platform os{
        fake.clock,      fake.runtime,  fake.profile, files,        fake.registry,  fake.services,
        fake.dispatcher, fake.eventLog, fake.console, fake.power,   fake.processes, fake.icmp,
        fake.messages,   fake.strings,  fake.text,    fake.dialogs, fake.com,       1};
    LogFile log(os, 2, 0, nullptr, 100);
    const auto line = [](const char* text) {
        return std::string("2026.12.22 12:00:00 -LOG- ") + text;
    };

    log.Write(LOG, "one\n");  // the rename fails: appended to the same file
    log.Write(LOG, "two\n");
    EXPECT_EQ(ReadFileText(kept), "older backup");
    EXPECT_EQ(ReadFileText(logPath), existing + line("one\n") + line("two\n"));

    std::filesystem::remove_all(bakPath);
    files.refuseOpens = true;  // the rename succeeds, the reopen fails
    log.Write(LOG, "lost\n");
    log.Write(LOG, "lost too\n");
    EXPECT_EQ(ReadFileText(bakPath), existing + line("one\n") + line("two\n"));
    EXPECT_FALSE(std::filesystem::exists(logPath));

    files.refuseOpens = false;
    log.Write(LOG, "three\n");
    log.Write(LOG, "four\n");
    EXPECT_EQ(ReadFileText(logPath), line("three\n") + line("four\n"));
}

}  // namespace
