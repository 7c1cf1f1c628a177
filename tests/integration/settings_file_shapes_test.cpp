// The settings file in the shapes that editors, scripts and people give it, read from real files
// by the real reader: each is read as its writer meant, or every line that is not is named with
// its number, and a line that may hide use holds the service.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/linux/files.h"
#include "platform/linux/profile.h"
#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"
#include "tests/integration/file_text.h"
#include "tests/integration/scratch_directory.h"

namespace {

// Writes settings files into scratch directories and runs them through ServiceModule, with a real
// LinuxProfile for reading them and fakes for the rest of the platform. ReadAndCheck takes one
// file through ReadSettingsValues and then CheckSettings, and returns the problems, the hold text
// and the settings. A table of shapes drives the first test; the other tests cover Japanese
// weekdays, files that are not regular and the cap on named problems. The module finds its file
// through the faked modulePath, so that has to be set before the settings are read.
struct RealProfilePlatform {
    FakePlatform fake;
    LinuxProfile profile;
    // Built from fake and profile, which must stay declared above it: members are initialised in
    // declaration order.
    Platform os{
        fake.clock,      fake.runtime,  profile,      fake.files,   fake.registry,  fake.services,
        fake.dispatcher, fake.eventLog, fake.console, fake.power,   fake.processes, fake.icmp,
        fake.messages,   fake.strings,  fake.text,    fake.dialogs, fake.com, fake.loadCounters,       1};
};

// Holds copies of what one run produced, so a test can look at them after the module and its
// platform are gone.
struct Outcome {
    std::vector<std::string> problems;
    std::string hold;
    Settings settings;
};

// Reads the settings from `dir`/vespera.ini as the service does and checks them.
Outcome ReadAndCheck(const ScratchDirectory& dir) {
    RealProfilePlatform platform;
    // The module looks for vespera.ini beside this path: with the directory /tmp/d the path is
    // /tmp/d/vespera and the file read is /tmp/d/vespera.ini. Nothing needs to exist at the path
    // itself.
    platform.fake.runtime.modulePath = dir / "vespera";
    ServiceModule module(platform.os);
    module.ReadSettingsValues();
    Outcome outcome;
    // Each text is copied into a std::string at once, so the list does not depend on how long the
    // reported pointer stays valid.
    TextSinkOf sink([&](const char* text) { outcome.problems.push_back(text); });
    module.CheckSettings(false, sink);
    outcome.hold = module.settingsHold;
    outcome.settings = module.settings;
    return outcome;
}

// Takes ASCII only, since every char becomes one two-byte unit with a zero high byte: 'A' comes
// out as 41 00 in little-endian order and as 00 41 in big-endian order.
std::string Utf16(const std::string& ascii, bool littleEndian) {
    std::string out = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char c : ascii) {
        if (littleEndian)
            out += c, out += '\0';
        else
            out += '\0', out += c;
    }
    return out;
}

// The start of a hold that points at a line. The table test accepts one other start, "No ", for a
// file without a [Settings] section.
const char kHoldPrefix[] = "Line ";

// One file's bytes and what reading them must give. The rows fill the fields by position, so a
// field added or moved here has to be carried through the whole table.
struct Shape {
    const char* name;
    std::string file;
    const char* procName00;  // ProcName00 as read
    // Stays 0 in the rows whose file has no ShutdownTime line that is read.
    int32_t shutdownTime;    // ShutdownTime as read
    // Compared as a whole list, so wording, order and count all matter. %INI% stands for the path
    // of the file, which differs on each run.
    std::vector<std::string> problems;
    // True in each row that lists a problem and false in each row that lists none.
    bool holds;
};

// Every row failed on the reader that took only LF line ends, UTF-8 and one [Settings]: it
// read defaults or other values in silence.
const std::vector<Shape>& Shapes() {
    // Some literals are split right after a hex escape because the escape takes in every hex digit
    // that follows: "\x83" "b" is two bytes, while "\x83b" would be one escape too large for a
    // char.
    static const std::vector<Shape> shapes = {
        // Line ends of CR alone.
        {"cr line ends",
         "[Settings]\rShutdownTime=2200\rProcName00=backup.exe\r",
         "backup.exe",
         2200,
         {},
         false},
        {"mixed line ends",
         "[Settings]\r\nShutdownTime=2200\rProcName00=backup.exe\n",
         "backup.exe",
         2200,
         {},
         false},
        // Keys outside the one [Settings] section.
        {"second section",
         "[Settings]\nShutdownTime=2200\n[Other]\nColour=blue\n[Settings]\nProcName00=backup.exe\n",
         "",
         2200,
         {"Line 4: Colour is in section [Other], not [Settings]: it is not read",
          "Line 6: ProcName00 is in a second [Settings] section (the first is at line 1): it is "
          "not read"},
         true},
        {"before the header",
         "ProcName00=backup.exe\n[Settings]\nShutdownTime=2200\n",
         "",
         2200,
         {"Line 1: ProcName00 comes before the [Settings] line: it is not read"},
         true},
        {"no equals sign",
         "[Settings]\nProcName00 backup.exe\nShutdownTime=2200\n",
         "",
         2200,
         {"Line 2: \"ProcName00 backup.exe\" is not key=value: it is not read, and no later line "
          "of that name is"},
         true},
        {"a colon",
         "[Settings]\nProcName01: rsync\nShutdownTime=2200\n",
         "",
         2200,
         {"Line 2: \"ProcName01: rsync\" is not key=value: it is not read, and no later line of "
          "that name is"},
         true},
        {"full-width equals sign",
         "[Settings]\nProcName00\xEF\xBC\x9D"
         "backup.exe\n",
         "",
         0,
         {"Line 2: \"ProcName00\xEF\xBC\x9D"
          "backup.exe\" is not key=value: it is not read, and no "
          "later line of that name is"},
         true},
        {"unclosed header",
         "[Settings\nProcName00=backup.exe\nShutdownTime=2200\n",
         "",
         0,
         {"Line 1: \"[Settings\" is a section line without its ']': the lines after it are not in "
          "a new section",
          "Line 2: ProcName00 is in no [Settings] section: it is not read",
          "Line 3: ShutdownTime is in no [Settings] section: it is not read",
          "No [Settings] section in %INI%: every setting takes its default"},
         true},
        {"given twice",
         "[Settings]\nShutdownTime=2200\nshutdowntime=0100\n",
         "",
         2200,
         {"Line 3: shutdowntime is given again: it is not read; only line 2 counts"},
         true},
        // Listed names that can never match.
        {"trailing comment",
         "[Settings]\nProcName00=backup.exe ; nightly\n",
         "backup.exe ; nightly",
         0,
         {"Line 2: ProcName00=backup.exe ; nightly can never match: a ';' after the name is part "
          "of it; write a comment on a line of its own"},
         true},
        {"comma list",
         "[Settings]\nProcName00=a.exe,b.exe\n",
         "a.exe,b.exe",
         0,
         {"Line 2: ProcName00=a.exe,b.exe can never match: a list with commas is one name; give "
          "each name a slot of its own"},
         true},
        {"unbalanced quote",
         "[Settings]\nProcName00=\"backup.exe\n",
         "\"backup.exe",
         0,
         {"Line 2: ProcName00=\"backup.exe can never match: a quote is not closed, and is part of "
          "the name"},
         true},
        {"mark inside a value",
         "[Settings]\nProcName00=\xEF\xBB\xBF"
         "backup.exe\n",
         "\xEF\xBB\xBF"
         "backup.exe",
         0,
         {"Line 2: ProcName00 holds an invisible or control character (a byte-order mark, a NUL, "
          "a zero-width space): it does not read as it shows"},
         true},
        {"NUL inside a number",
         std::string("[Settings]\nShutdownTime=22\0 00\n", 28),
         "",
         22,
         {"Line 2: ShutdownTime holds an invisible or control character (a byte-order mark, a "
          "NUL, a zero-width space): it does not read as it shows"},
         true},
        // The encodings an editor saves.
        {"UTF-16 LE",
         Utf16("[Settings]\r\nShutdownTime=2200\r\nProcName00=Backup.exe\r\n", true),
         "backup.exe",
         2200,
         {},
         false},
        {"UTF-16 BE",
         Utf16("[Settings]\nShutdownTime=2200\nProcName00=backup.exe\n", false),
         "backup.exe",
         2200,
         {},
         false},
        {"Shift-JIS",
         "[Settings]\nShutdownTime=2200\nProcName00=\x83o\x83"
         "b\x83N\x83"
         "A\x83"
         "b\x83v.exe\n",
         "\xE3\x83\x90\xE3\x83\x83\xE3\x82\xAF\xE3\x82\xA2\xE3\x83\x83\xE3\x83\x97.exe",
         2200,
         {},
         false},
        {"Shift-JIS byte that is no character",
         "[Settings]\nProcName00=\x83o\xA0\xFD.exe\n",
         "\xE3\x83\x90\xE3\x83\xBB\xE3\x83\xBB.exe",
         0,
         {"Line 2: ProcName00 holds bytes that are no character in the legacy code page "
          "(Shift-JIS): it does not read as written"},
         true},
    };
    return shapes;
}

TEST(SettingsFileShapes, EachIsReadAsMeantOrNamedWithItsLine) {
    for (const Shape& shape : Shapes()) {
        // A new directory for each row, so no row can read a file left by the one before.
        ScratchDirectory dir;
        ASSERT_TRUE(dir.ok());
        const std::string ini = WriteFileText(dir / "vespera.ini", shape.file);
        const Outcome outcome = ReadAndCheck(dir);
        // Compares the name as stored, not as typed: the UTF-16 LE row writes Backup.exe and
        // expects backup.exe.
        EXPECT_STREQ(outcome.settings.ProcName[0], shape.procName00) << shape.name;
        EXPECT_EQ(outcome.settings.ShutdownTime, shape.shutdownTime) << shape.name;
        std::vector<std::string> expected;
        for (std::string text : shape.problems) {
            const size_t at = text.find("%INI%");
            // Works on a copy, since the table is shared and const. The 5 is the length of %INI%,
            // so "section in %INI%: every" becomes "section in /tmp/.../vespera.ini: every".
            if (at != std::string::npos) text.replace(at, 5, ini);
            expected.push_back(text);
        }
        EXPECT_EQ(outcome.problems, expected) << shape.name;
        EXPECT_EQ(!outcome.hold.empty(), shape.holds) << shape.name;
        if (shape.holds) {
            // The hold names the first problem that may hide use.
            EXPECT_EQ(outcome.hold.rfind(kHoldPrefix, 0) == 0 || outcome.hold.rfind("No ", 0) == 0,
                      true)
                << shape.name << ": " << outcome.hold;
        }
    }
}

// ShutdownDays in the encodings a Japanese user's editor saves: the weekdays are read.
TEST(SettingsFileShapes, JapaneseWeekdaysReadInEveryEncoding) {
    // The same two weekday characters in two encodings: three bytes each here, two bytes each in
    // Shift-JIS below.
    const std::string utf8 = "[Settings]\nShutdownDays=\xE6\x9C\x88-\xE9\x87\x91\n";
    const std::string sjis = "[Settings]\nShutdownDays=\x8C\x8E-\x8B\xE0\n";
    std::string utf16 = "\xFF\xFE";
    // Utf16 above cannot build this text, as it handles ASCII only. Each character here fits in
    // one 16-bit unit, written low byte first to agree with the FF FE mark: 月 is U+6708 and goes
    // out as 08 67.
    for (const char16_t c : std::u16string(u"[Settings]\r\nShutdownDays=月-金\r\n")) {
        utf16 += static_cast<char>(c & 0xFF);
        utf16 += static_cast<char>(c >> 8);
    }
    // UTF-8 is tried both without and with a byte-order mark.
    for (const std::string& file : {utf8, "\xEF\xBB\xBF" + utf8, sjis, utf16}) {
        ScratchDirectory dir;
        ASSERT_TRUE(dir.ok());
        WriteFileText(dir / "vespera.ini", file);
        RealProfilePlatform platform;
        platform.fake.runtime.modulePath = dir / "vespera";
        ServiceModule module(platform.os);
        // ReadAndCheck has no such step, so this test drives the module itself and loads the
        // schedule texts before the settings are read.
        module.LoadScheduleTexts(1);
        module.ReadSettingsValues();
        // The stored text is UTF-8 whatever the encoding of the file.
        EXPECT_STREQ(module.settings.ShutdownDaysText, "\xE6\x9C\x88-\xE9\x87\x91");
        EXPECT_FALSE(module.settings.ShutdownDaysUnreadable);
        // 0x3E is binary 0111110: bits 1 to 5 are set, one for each day from Monday to Friday, and
        // bits 0 and 6 stay clear.
        EXPECT_EQ(module.settings.ShutdownDays, 0x3E) << "Monday to Friday";
    }
}

// A settings file that is no regular file is refused at once: reading a FIFO with no writer,
// or a device, would never end.
TEST(SettingsFileShapes, NoRegularFileIsRefusedAtOnce) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    const std::string fifo = dir / "fifo";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    for (const std::string& target : {fifo, std::string("/dev/zero")}) {
        // The link from the round before has to go first, because symlink fails when the name
        // exists. In the first round there is nothing to remove, and the failed unlink does no
        // harm.
        const std::string ini = dir / "vespera.ini";
        ::unlink(ini.c_str());
        // The link puts the target under the name the module reads, so the refusal must rest on
        // what the link leads to. The message still names the link.
        ASSERT_EQ(::symlink(target.c_str(), ini.c_str()), 0);
        const Outcome outcome = ReadAndCheck(dir);
        const std::string expected = "The settings file " + ini +
                                     " is not a regular file: it is not read, and every setting "
                                     "takes its default";
        EXPECT_EQ(outcome.problems, std::vector<std::string>{expected}) << target;
        // Here the hold is the whole problem text, which has no line to point at, so it starts
        // with neither prefix the table test accepts.
        EXPECT_EQ(outcome.hold, expected) << target;
        LinuxProfile profile;
        // Asks the profile directly, to show that the refusal already appears in its file status.
        EXPECT_EQ(profile.FileStatus(ini.c_str()), kProfileNotRegularFile) << target;
    }
}

// Every problem is counted, however many: the first hundred are named, with their lines, and
// one more line says how many follow.
TEST(SettingsFileShapes, ManyProblemsAreAllCounted) {
    ScratchDirectory dir;
    ASSERT_TRUE(dir.ok());
    std::string file = "[Settings]\nLogging=7\n";
    const int unknown = 1500;
    for (int i = 0; i < unknown; ++i) file += "Unknown" + std::to_string(i) + "=1\n";
    WriteFileText(dir / "vespera.ini", file);
    RealProfilePlatform platform;
    platform.fake.runtime.modulePath = dir / "vespera";
    ServiceModule module(platform.os);
    module.ReadSettingsValues();
    std::vector<std::string> problems;
    TextSinkOf sink([&](const char* text) { problems.push_back(text); });
    const int count = module.CheckSettings(false, sink);
    EXPECT_EQ(count, unknown + 1);  // and Logging=7
    // One hundred named problems and the closing line that counts the rest.
    ASSERT_EQ(problems.size(), 101u);
    // The unknown keys come ahead of Logging=7 although its line is earlier in the file.
    EXPECT_EQ(problems[0],
              "Unknown key Unknown0 is not read; the nearest known key is Logging (line 3)");
    EXPECT_EQ(problems[99],
              "Unknown key Unknown99 is not read; the nearest known key is Logging (line 102)");
    // 1501 problems less the 100 named leaves 1401. Logging=7 is among those only counted, which
    // is why the part below checks its text with a shorter file.
    EXPECT_EQ(problems[100], "... and " + std::to_string(unknown + 1 - 100) + " more problems");

    // The threshold outside 0 to 4 is named with its line.
    std::vector<std::string> few;
    TextSinkOf fewSink([&](const char* text) { few.push_back(text); });
    WriteFileText(dir / "vespera.ini", "[Settings]\nShutdownTime=2200\nLogging=7\n");
    // The same module reads the rewritten file, so the single problem expected below also shows
    // that nothing is carried over from the 1501 before.
    module.ReadSettingsValues();
    module.CheckSettings(false, fewSink);
    EXPECT_EQ(few, std::vector<std::string>{"Logging=7 is outside 0 to 4: the log keeps only the "
                                            "settings warnings (line 3)"});
}

}  // namespace
