// The log's paths and cuts over Shift-JIS and UTF-8 texts: a trail byte 0x5C is no separator,
// and a line too long for the buffer is cut after a whole character.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "log/log_file.h"
#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"
#include "tests/unit/log_lines.h"

namespace {

const std::string kSo = "\x83\x5C";  // ソ in Shift-JIS: its trail byte is '\\'

// Repeats a whole character, so the expected text is built from complete characters and can be
// compared byte for byte with what was written.
std::string Times(const std::string& part, size_t times) {
    std::string text;
    for (size_t i = 0; i < times; ++i) text += part;
    return text;
}

}  // namespace

// In the second case a trail byte taken for a separator would put the dot of "v1.2" in a directory
// name, and the extension would not be replaced; the expected path drops everything from that dot.
// The last two cases differ in the directory's end: "D:\" plus kSo ends in the byte 0x5C but still
// needs a separator added, while the one with a real backslash must not get a second.
TEST(LogText, ATrailByte5CIsNoSeparatorOfTheLogsPath) {
    const struct {
        std::string modulePath;
        int32_t dirMode;
        std::string dirPath;
        std::string logPath;
    } cases[] = {
        {"C:\\" + kSo + ".exe", 0, "", "C:\\" + kSo + ".log"},
        {"C:\\v1.2" + kSo, 0, "", "C:\\v1.log"},
        {"C:\\Vespera\\Vespera.exe", 2, "D:\\" + kSo, "D:\\" + kSo + "\\Vespera.log"},
        {"C:\\Vespera\\Vespera.exe", 2, "D:\\" + kSo + "\\", "D:\\" + kSo + "\\Vespera.log"},
    };
    for (const auto& c : cases) {
        FakePlatform fake;
        fake.runtime.modulePath = c.modulePath;
        fake.runtime.separator = '\\';
        LogFile log(fake.os, 2, c.dirMode, c.dirMode == 2 ? c.dirPath.c_str() : nullptr,
                    kLogMaxSize);
        EXPECT_EQ(std::string(log.logPath), c.logPath) << c.modulePath << " " << c.dirPath;
    }
}

// The shift of 0 to 2 leading letters moves the character boundaries against the buffer's end, so
// the cut meets a two-byte or three-byte character at its different bytes.
TEST(LogText, ALongLineIsCutAfterAWholeCharacter) {
    for (const bool utf8 : {false, true}) {
        for (size_t shift = 0; shift < 3; ++shift) {
            SCOPED_TRACE(std::string(utf8 ? "UTF-8" : "Shift-JIS") + " shift " +
                         std::to_string(shift));
            FakePlatform fake;
            fake.text.charset = utf8 ? NarrowCharset::Utf8() : NarrowCharset::ShiftJis();
            const std::string character = utf8 ? "表" : "\x95\x5C";
            ServiceModule module(fake.os);
            module.OpenLog(2);
            const std::string text = std::string(shift, 'a') + Times(character, 200);
            module.LogPrintf(LOG, "%s\n", text.c_str());
            // The text without a line end has to be logged last: anything after it would run into
            // the same line, and SplitLines would not find two.
            module.LogPrintf(LOG, "%s", text.c_str());
            const std::vector<std::string> lines =
                SplitLines(fake.files.Content("/opt/vespera/vespera.log"));
            ASSERT_EQ(lines.size(), 2u);
            for (const std::string& line : lines) {
                // The format here has no source prefix, so ParseLogLine would reject the line. The
                // first "- " is the one that closes the tag, and the message starts right after
                // it.
                const size_t body = line.find("- ") + 2;
                std::string written = line.substr(body);
                if (!written.empty() && written.back() == '\n') written.pop_back();
                ASSERT_GE(written.size(), shift);
                const std::string characters = written.substr(shift);
                EXPECT_EQ(characters.size() % character.size(), 0u)
                    << line.size() << " [" << line.substr(0, 40) << "]";
                // A length that divides evenly is not enough, since wrong bytes could add up to
                // it; this compares the bytes themselves.
                EXPECT_EQ(characters, Times(character, characters.size() / character.size()));
                // The lower bound keeps the cut from dropping too much: with three-byte
                // characters, a line may fall at most two bytes short of kLogBufferSize - 1.
                EXPECT_GT(line.size(), static_cast<size_t>(kLogBufferSize) - 1 - character.size());
            }
            EXPECT_EQ(lines[0].back(), '\n');
        }
    }
}
