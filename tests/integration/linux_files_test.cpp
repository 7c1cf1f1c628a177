// The Linux file streams on real files, and the log rotating on them.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "log/log_file.h"
#include "platform/linux/files.h"
#include "tests/fakes/fake_platform.h"
#include "tests/integration/file_text.h"
#include "tests/integration/scratch_directory.h"

namespace {

Handle OpenAppend(Files& files, const std::string& path) {
    OpenRefusal refusal = OpenRefusal::None;
    uint32_t error = 0;
    return files.OpenAppend(path.c_str(), refusal, error);
}

// A file-size limit (RLIMIT_FSIZE) for as long as it lives: a write beyond it fails part way, as
// on a full disk, with SIGXFSZ ignored so that the write reports it instead.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved_;
        limit.rlim_cur = bytes;
        ok_ = setrlimit(RLIMIT_FSIZE, &limit) == 0;
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    bool ok() const { return ok_; }

private:
    rlimit saved_ = {};
    void (*previous_)(int) = nullptr;
    bool ok_ = false;
};

TEST(LinuxFiles, AppendsReportsPositionAndSize) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = WriteFileText(dir / "vespera.log", "old\n");
    LinuxFiles files;

    Handle stream = OpenAppend(files, path);
    ASSERT_NE(stream, 0u);
    EXPECT_EQ(files.Write(stream, "new line\n", 9), 9u);
    files.Flush(stream);
    EXPECT_EQ(files.Tell(stream), 13);
    EXPECT_EQ(files.FileSize(path.c_str()), 13);
    EXPECT_EQ(ReadFileText(path), "old\nnew line\n");  // flushed: visible to another reader
    files.Close(stream);

    const std::string created = dir / "created.log";
    stream = OpenAppend(files, created);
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
    OpenRefusal refusal = OpenRefusal::None;
    uint32_t error = 0;
    EXPECT_EQ(files.OpenAppend(inMissingDir.c_str(), refusal, error), 0u);
    EXPECT_EQ(refusal, OpenRefusal::Failed);
    EXPECT_EQ(error, 3u);  // ERROR_PATH_NOT_FOUND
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

// Only a plain file with one name at the path itself is opened: a symbolic link (to a file, or
// dangling, which would create its target), a FIFO (which would block), a directory, or a file
// with a second name (a hard link, which would write into that file) is refused, says which, and
// the file it leads to stays as it was.
TEST(LinuxFiles, OpenAppendRefusesWhatIsNotAPlainFileOfItsOwn) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    LinuxFiles files;
    const std::string victim = WriteFileText(dir / "victim", "kept\n");
    struct Case {
        std::string path;
        OpenRefusal refusal;
    };
    const std::vector<Case> cases = {
        {dir / "to-file.log", OpenRefusal::Link},
        {dir / "dangling.log", OpenRefusal::Link},
        {dir / "fifo.log", OpenRefusal::NotPlainFile},
        {dir / "directory.log", OpenRefusal::Directory},
        {dir / "hard.log", OpenRefusal::HardLinked},
        {victim, OpenRefusal::HardLinked},
        {dir / "socket-dir.log", OpenRefusal::Directory},
    };
    ASSERT_EQ(symlink(victim.c_str(), cases[0].path.c_str()), 0);
    ASSERT_EQ(symlink((dir / "created-through-link").c_str(), cases[1].path.c_str()), 0);
    ASSERT_EQ(mkfifo(cases[2].path.c_str(), 0600), 0);
    ASSERT_EQ(mkdir(cases[3].path.c_str(), 0700), 0);
    ASSERT_EQ(link(victim.c_str(), cases[4].path.c_str()), 0);
    ASSERT_EQ(mkdir(cases[6].path.c_str(), 0700), 0);
    for (const Case& c : cases) {
        OpenRefusal refusal = OpenRefusal::None;
        uint32_t error = 99;
        EXPECT_EQ(files.OpenAppend(c.path.c_str(), refusal, error), 0u) << c.path;
        EXPECT_EQ(static_cast<int>(refusal), static_cast<int>(c.refusal)) << c.path;
        EXPECT_EQ(error, 0u) << c.path;
    }
    EXPECT_EQ(ReadFileText(victim), "kept\n");
    EXPECT_FALSE(std::filesystem::exists(dir / "created-through-link"));

    // The stream of a regular file appends in place, and its descriptor is not inherited.
    const std::string plain = WriteFileText(dir / "plain.log", "a\n");
    const Handle stream = OpenAppend(files, plain);
    ASSERT_NE(stream, 0u);
    const int fd = static_cast<int>(stream - 1);
    EXPECT_NE(fcntl(fd, F_GETFD) & FD_CLOEXEC, 0);
    EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0);
    EXPECT_EQ(files.Write(stream, "b\n", 2), 2u);
    files.Close(stream);
    EXPECT_EQ(ReadFileText(plain), "a\nb\n");
}

// A write that the file system takes only in part (a file-size limit here, a full disk in life)
// leaves nothing of itself: the file ends where the last whole piece ended, for every place the
// limit can fall within a piece.
TEST(LinuxFiles, AWriteIsWholeOrNothing) {
    const std::string piece = "2026.12.22 12:00:00 -LOG- a line of the log\n";
    for (size_t cut = 0; cut <= piece.size(); ++cut) {
        ScratchDirectory dir;
        ASSERT_TRUE(dir.ok());
        const std::string path = WriteFileText(dir / "vespera.log", "old\n");
        LinuxFiles files;
        const Handle stream = OpenAppend(files, path);
        ASSERT_NE(stream, 0u);
        {
            FileSizeLimit limit(4 + piece.size() + cut);
            ASSERT_TRUE(limit.ok());
            EXPECT_EQ(files.Write(stream, piece.data(), piece.size()), piece.size()) << cut;
            const size_t second = files.Write(stream, piece.data(), piece.size());
            EXPECT_EQ(second, cut == piece.size() ? piece.size() : 0u) << cut;
        }
        const std::string expected = "old\n" + piece + (cut == piece.size() ? piece : "");
        EXPECT_EQ(ReadFileText(path), expected) << cut;
        // Once there is room again the next piece follows on a clean end.
        EXPECT_EQ(files.Write(stream, "next\n", 5), 5u) << cut;
        files.Close(stream);
        EXPECT_EQ(ReadFileText(path), expected + "next\n") << cut;
    }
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
                    fake.dialogs,    fake.com, fake.loadCounters,       1};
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
    Handle OpenAppend(const char* path, OpenRefusal& refusal, uint32_t& error) override {
        if (refuseOpens) {
            refusal = OpenRefusal::Failed;
            error = 5;
            return 0;
        }
        return LinuxFiles::OpenAppend(path, refusal, error);
    }
    bool refuseOpens = false;
};

std::string Line(const char* tag, const std::string& text) {
    return std::string("2026.12.22 12:00:00 -") + tag + "- " + text;
}

// Whether `log` holds `expected`, reading a marker "@N@" as the log's line that N lines were lost,
// with whatever source line number it has.
bool MatchesWithLost(const std::string& log, const std::string& expected) {
    size_t at = 0, from = 0;
    for (;;) {
        const size_t marker = expected.find('@', from);
        const std::string part =
            expected.substr(from, marker == std::string::npos ? std::string::npos : marker - from);
        if (log.compare(at, part.size(), part) != 0) return false;
        at += part.size();
        if (marker == std::string::npos) return at == log.size();
        const size_t end = expected.find('@', marker + 1);
        const std::string count = expected.substr(marker + 1, end - marker - 1);
        const size_t close = log.find("):", at);
        if (close == std::string::npos) return false;
        const std::string said =
            "):     " + count + " log lines could not be written and are lost\n";
        if (log.compare(close, said.size(), said) != 0) return false;
        at = close + said.size();
        from = end + 1;
    }
}

struct RealLog {
    explicit RealLog(Files& files, const std::string& directory)
        : os{fake.clock,      fake.runtime,   fake.profile,
             files,           fake.registry,  fake.services,
             fake.dispatcher, fake.eventLog,  fake.console,
             fake.power,      fake.processes, fake.icmp,
             fake.messages,   fake.strings,   fake.text,
             fake.dialogs,    fake.com,       fake.loadCounters, 1} {
        fake.runtime.modulePath = directory + "/vespera";
    }
    FakePlatform fake;
    Platform os;
};

// The backup's name taken by something a rename cannot replace (a directory that is not empty):
// the log stops at its limit, keeps that backup whole, says so once, and loses the lines, not
// their count; once the name is free the next line rotates and says how many were lost. A reopen
// that fails after a rotation loses only the lines of the fault, and the log goes on.
TEST(LinuxFiles, LogStopsAtItsLimitWhileTheBackupCannotBeReplaced) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string existing(301, 'x');
    const std::string logPath = WriteFileText(dir / "vespera.log", existing);
    const std::string bakPath = dir / "vespera.bak";
    ASSERT_EQ(mkdir(bakPath.c_str(), 0700), 0);
    const std::string kept = WriteFileText(bakPath + "/kept", "older backup");
    RefusingFiles files;
    RealLog real(files, dir.path());
    LogFile log(real.os, 2, 0, nullptr, 300);
    char notice[512];

    for (int i = 0; i < 50; ++i) log.Write(LOG, "lost while blocked\n");
    EXPECT_EQ(ReadFileText(logPath), existing);  // no growth beyond the limit
    EXPECT_EQ(ReadFileText(kept), "older backup");
    ASSERT_TRUE(log.TakeNotice(notice, sizeof notice));
    EXPECT_EQ(std::string(notice), "Log file " + logPath +
                                       " has reached its limit of 300 bytes "
                                       "and the backup " +
                                       bakPath +
                                       " cannot be replaced: no more "
                                       "lines are written to it until the backup can be");
    EXPECT_FALSE(log.TakeNotice(notice, sizeof notice));  // said once

    std::filesystem::remove_all(bakPath);
    log.Write(LOG, "one\n");
    EXPECT_EQ(ReadFileText(bakPath), existing);
    EXPECT_TRUE(MatchesWithLost(ReadFileText(logPath), "@50@" + Line("LOG", "one\n")))
        << ReadFileText(logPath);
    EXPECT_FALSE(log.TakeNotice(notice, sizeof notice));

    log.Write(LOG, std::string(300, 'y').append("\n").c_str());  // beyond the limit again
    files.refuseOpens = true;  // the rename succeeds, the reopen fails
    log.Write(LOG, "lost\n");
    log.Write(LOG, "lost too\n");
    EXPECT_FALSE(std::filesystem::exists(logPath));
    files.refuseOpens = false;
    log.Write(LOG, "three\n");
    log.Write(LOG, "four\n");
    EXPECT_TRUE(MatchesWithLost(ReadFileText(logPath),
                                "@2@" + Line("LOG", "three\n") + Line("LOG", "four\n")))
        << ReadFileText(logPath);
}

// On a file system that takes only part of a line, the log loses the line whole: every line in
// the file is whole, and the first line written after the fault says how many were lost.
TEST(LinuxFiles, LogLosesALineWholeWhenTheDiskIsFull) {
    const std::string first = Line("LOG", "first line\n");
    for (size_t room : {size_t{0}, size_t{1}, size_t{10}, first.size() - 1}) {
        ScratchDirectory dir;
        ASSERT_TRUE(dir.ok());
        LinuxFiles files;
        RealLog real(files, dir.path());
        LogFile log(real.os, 2, 0, nullptr, kLogMaxSize);
        log.Write(LOG, "first line\n");
        {
            FileSizeLimit limit(first.size() + room);
            ASSERT_TRUE(limit.ok());
            for (int i = 0; i < 3; ++i) log.Write(LOG, "a line that does not fit\n");
        }
        EXPECT_EQ(ReadFileText(dir / "vespera.log"), first) << room;
        log.Write(LOG, "after\n");
        EXPECT_TRUE(MatchesWithLost(ReadFileText(dir / "vespera.log"),
                                    first + "@3@" + Line("LOG", "after\n")))
            << ReadFileText(dir / "vespera.log");
    }
}

}  // namespace
