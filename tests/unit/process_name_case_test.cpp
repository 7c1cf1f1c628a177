// A listed program found in any case and by whole characters: the settings reader and the
// process probe together, over the fakes, in the Linux platform's UTF-8 and in Shift-JIS (the
// ANSI code page of Japanese Windows, whose trail bytes include '\\' and ASCII letters).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "service/service_module.h"
#include "tests/fakes/fake_platform.h"

namespace {

const char kLogPath[] = "/opt/vespera/vespera.log";

std::string Times(const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

// バックアップ, ソフト and ア in Shift-JIS: trail bytes 'o', 'b', 'N', 'A', '\\'.
const std::string kBackupSjis = "\x83\x6F\x83\x62\x83\x4E\x83\x41\x83\x62\x83\x76";
const std::string kSoftSjis = "\x83\x5C\x83\x74\x83\x67";
const std::string kASjis = "\x83\x41";

struct NameCase {
    const char* what;
    bool utf8;
    std::string listed;  // as written in the settings file
    FakeProcess process;
    std::string shown;  // the slot in the "Under execute!" line; empty: nothing runs
};

// Arguments as the system gives them: each followed by a NUL.
std::string Args(std::initializer_list<std::string> arguments) {
    std::string joined;
    for (const std::string& argument : arguments) joined += argument + '\0';
    return joined;
}

FakeProcess Exe(std::string name) { return {7, std::move(name), ProcessRead::Read, 0, "", ""}; }
FakeProcess Started(std::string command, std::string arguments) {
    return {7, "bash", ProcessRead::Read, 0, std::move(command), std::move(arguments)};
}

std::vector<NameCase> Cases() {
    const std::string cutCommand = std::string("ÄPFEL-ÖLMÜHLE-NACHT.sh").substr(0, 15);
    return {
        {"Latin letters with marks", true, "ÄPFEL.EXE", Exe("äpfel.exe"), "äpfel.exe"},
        {"the process in capitals", true, "äpfel.exe", Exe("ÄPFEL.EXE"), "äpfel.exe"},
        {"Cyrillic, by the script an interpreter runs", true, "ПРОГРАММА.sh",
         Started("bash", Args({"bash", "/opt/программа.sh"})), "программа.sh"},
        {"Greek, by the command name", true, "ΑΡΧΕΙΟ", Started("αρχειο", ""), "αρχειο"},
        {"full-width Latin", true, "ＡＢＣ.exe", Exe("ａｂｃ.exe"), "ａｂｃ.exe"},
        {"the Kelvin sign", true,
         "\xE2\x84\xAA"
         "ELVIN",
         Exe("kelvin"), "kelvin"},
        {"a mark is no other case", true, "äpfel.exe", Exe("apfel.exe"), ""},
        {"31 characters of 93 bytes", true, Times("表", 40), Exe(Times("表", 31) + "x"),
         Times("表", 31)},
        {"a command name cut to 15 bytes", true, "äpfel-ölmühle-nacht.sh",
         Started(cutCommand, Args({"bash"})), "äpfel-ölmühle-nacht.sh"},
        {"katakana keep their trail bytes", false, kBackupSjis + ".EXE", Exe(kBackupSjis + ".exe"),
         kBackupSjis + ".exe"},
        {"full-width Latin of code page 932", false, "\x82\x60\x82\x61\x82\x62.EXE",
         Exe("\x82\x81\x82\x82\x82\x83.exe"), "\x82\x81\x82\x82\x82\x83.exe"},
        {"a trail byte 0x5C is no directory", false, kSoftSjis + ".py",
         Started("python3", Args({"python3", "C:\\jobs\\" + kSoftSjis + ".py"})),
         kSoftSjis + ".py"},
        {"16 characters of 32 bytes", false, Times(kASjis, 16), Exe(Times(kASjis, 16)),
         Times(kASjis, 16)},
        {"a trail byte 'A' is no letter", false, kASjis + ".exe", Exe("\x83\x61.exe"), ""},
    };
}

}  // namespace

TEST(ProcessNameCase, AListedNameMatchesItsProgramInAnyCase) {
    for (const NameCase& c : Cases()) {
        SCOPED_TRACE(c.what);
        FakePlatform fake;
        fake.text.charset = c.utf8 ? NarrowCharset::Utf8() : NarrowCharset::ShiftJis();
        fake.profile.Set("ProcName03", c.listed);
        ServiceModule module{fake.os};
        module.ReadSettingsValues();
        module.OpenLog(DBG);
        fake.processes.list = {{3, "idle", ProcessRead::Read, 0, "idle", Args({"idle"})}, c.process};

        EXPECT_EQ(module.CheckProcesses(), !c.shown.empty());
        const std::string& log = fake.files.Content(kLogPath);
        const std::string expected =
            c.shown.empty() ? "All process stopped!" : "[" + c.shown + "] Under execute!";
        EXPECT_NE(log.find(expected), std::string::npos) << log;
    }
}
