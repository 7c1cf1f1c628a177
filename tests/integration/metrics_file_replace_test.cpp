// The metrics file replaced whole on a real file system: a reader that reads it over and over
// while it is rewritten a hundred times a second for ten seconds finds every time one whole text
// that was written, never a part and never an empty file; the file is 0644; a failed write
// leaves the old file and nothing beside it; the directory check answers as the system does.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "platform/linux/files.h"
#include "service/service_module.h"
#include "tests/integration/scratch_directory.h"

namespace {

// The text of the k-th rewrite: its figures differ from every other's, and so does its length.
std::string TextOf(uint64_t k) {
    MetricsFigures figures;
    figures.requests = k;
    figures.mode = k % 2 == 0 ? ModeStandby : ModeExtend;
    figures.postponements[static_cast<int>(UseCause::Program)] = k * 1000003;
    figures.nextWindowAt = static_cast<int64_t>(k % 7 == 0 ? 0 : 1798063800 + k);
    char text[kMetricsTextSize];
    const size_t length = ComposeMetricsText(figures, kVersionText, text, sizeof text);
    return std::string(text, length);
}

std::string ReadWhole(const std::string& path, bool& opened) {
    std::ifstream in(path, std::ios::binary);
    opened = static_cast<bool>(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The rewrite a text says it is, from its requests counter; -1 when it has none.
int64_t RewriteOf(const std::string& text) {
    const std::string key = "\nvespera_shutdown_requests_total ";
    const size_t at = text.find(key);
    if (at == std::string::npos) return -1;
    return std::stoll(text.substr(at + key.size()));
}

std::vector<std::string> Leftovers(const ScratchDirectory& dir, const std::string& keep) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir.path()))
        if (entry.path().filename() != keep) names.push_back(entry.path().filename());
    return names;
}

TEST(MetricsFileReplace, AReaderNeverSeesATornOrEmptyFileWhileItIsRewritten) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir / "vespera.prom";
    LinuxFiles files;
    const std::string first = TextOf(0);
    ASSERT_EQ(files.ReplaceWhole(path.c_str(), first.data(), first.size()), 0u);

    std::atomic<bool> done{false};
    std::atomic<uint64_t> reads{0}, bad{0};
    std::string badText;
    std::thread reader([&] {
        while (!done.load()) {
            bool opened = false;
            const std::string text = ReadWhole(path, opened);
            const int64_t k = RewriteOf(text);
            ++reads;
            if (!opened || k < 0 || text != TextOf(static_cast<uint64_t>(k))) {
                if (bad++ == 0) badText = opened ? text : "(no file to open)";
            }
        }
    });
    // A hundred rewrites a second for ten seconds: the pace of the test, not a measurement.
    constexpr uint64_t kRewrites = 1000;
    uint32_t failures = 0;
    const auto start = std::chrono::steady_clock::now();
    for (uint64_t k = 1; k <= kRewrites; ++k) {
        const std::string text = TextOf(k);
        failures += files.ReplaceWhole(path.c_str(), text.data(), text.size()) != 0 ? 1 : 0;
        std::this_thread::sleep_until(start + std::chrono::milliseconds(10 * k));
    }
    done = true;
    reader.join();
    EXPECT_EQ(failures, 0u);
    EXPECT_EQ(bad.load(), 0u) << "of " << reads.load() << " reads; the first:\n" << badText;
    EXPECT_GT(reads.load(), kRewrites);
    bool opened = false;
    EXPECT_EQ(ReadWhole(path, opened), TextOf(kRewrites));
    EXPECT_EQ(Leftovers(dir, "vespera.prom"), std::vector<std::string>{});
}

TEST(MetricsFileReplace, TheFileIsReadableByAllAndWritableByItsOwnerOnly) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir / "vespera.prom";
    LinuxFiles files;
    const mode_t saved = umask(0);  // whatever the umask, the file is 0644
    EXPECT_EQ(files.ReplaceWhole(path.c_str(), "a 1\n", 4), 0u);
    umask(077);
    EXPECT_EQ(files.ReplaceWhole(path.c_str(), "a 2\n", 4), 0u);
    umask(saved);
    struct stat info = {};
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0644u);
    EXPECT_EQ(info.st_uid, geteuid());
}

// A link at the path is replaced itself: the file it pointed to is not written through it.
TEST(MetricsFileReplace, ALinkAtThePathIsReplacedNotFollowed) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string target = dir / "elsewhere";
    std::ofstream(target) << "kept\n";
    const std::string path = dir / "vespera.prom";
    ASSERT_EQ(symlink(target.c_str(), path.c_str()), 0);
    LinuxFiles files;
    EXPECT_EQ(files.ReplaceWhole(path.c_str(), "a 1\n", 4), 0u);
    bool opened = false;
    EXPECT_EQ(ReadWhole(target, opened), "kept\n");
    EXPECT_EQ(ReadWhole(path, opened), "a 1\n");
    struct stat info = {};
    ASSERT_EQ(lstat(path.c_str(), &info), 0);
    EXPECT_TRUE(S_ISREG(info.st_mode));
}

TEST(MetricsFileReplace, AFailedWriteLeavesTheOldFileAndNothingBesideIt) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string path = dir / "vespera.prom";
    LinuxFiles files;
    ASSERT_EQ(files.ReplaceWhole(path.c_str(), "old 1\n", 6), 0u);
    const std::string big(1 << 16, 'x');
    {
        rlimit saved = {};
        getrlimit(RLIMIT_FSIZE, &saved);
        auto previous = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = saved;
        limit.rlim_cur = 4096;  // a full disk, part way through the new file
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &limit), 0);
        EXPECT_EQ(files.ReplaceWhole(path.c_str(), big.data(), big.size()), 112u);
        setrlimit(RLIMIT_FSIZE, &saved);
        std::signal(SIGXFSZ, previous);
    }
    bool opened = false;
    EXPECT_EQ(ReadWhole(path, opened), "old 1\n");
    EXPECT_EQ(Leftovers(dir, "vespera.prom"), std::vector<std::string>{});
    // No directory: the path's error, and nothing made.
    EXPECT_EQ(files.ReplaceWhole((dir / "missing/vespera.prom").c_str(), "a 1\n", 4), 3u);
}

TEST(MetricsFileReplace, TheDirectoryCheckAnswersAsTheSystemDoes) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    LinuxFiles files;
    EXPECT_EQ(files.CanCreateIn(dir.path().c_str()), 0u);
    EXPECT_EQ(files.CanCreateIn((dir / "missing").c_str()), 3u);
    std::ofstream(dir / "plain") << "x";
    EXPECT_EQ(files.CanCreateIn((dir / "plain").c_str()), 3u);
    EXPECT_EQ(Leftovers(dir, "plain"), std::vector<std::string>{});
    // A read-only mount refuses whoever asks, root included.
    if (geteuid() == 0 && access("/proc/1", F_OK) == 0) {
        const uint32_t answer = files.CanCreateIn("/proc/1");
        EXPECT_NE(answer, 0u);
    }
}

}  // namespace
