// Name keys: the first 31 characters of a name, folded, in Shift-JIS and in UTF-8; and the
// kernel's command name, cut to 15 bytes whatever its characters, against a listed name's key.
#include <gtest/gtest.h>

#include <string>

#include "tests/fakes/fake_text.h"
#include "text/name_key.h"

namespace {

std::string Key(FakeText& text, const std::string& name, size_t maxChars = 31) {
    char key[125];
    const size_t length = NameKey(text, name.c_str(), maxChars, key, sizeof key);
    EXPECT_EQ(length, std::string(key).size());
    return key;
}

bool CutNameStandsFor(FakeText& text, const char* cutName, size_t cutBytes, const char* key) {
    CutNameKey cutKey;
    MakeCutNameKey(text, cutName, cutBytes, cutKey);
    return StandsFor(cutKey, key);
}

std::string Times(const std::string& part, int times) {
    std::string text;
    for (int i = 0; i < times; ++i) text += part;
    return text;
}

}  // namespace

TEST(NameKey, ShiftJisNamesFoldTheirLettersAndKeepTheirTrailBytes) {
    FakeText text(NarrowCharset::ShiftJis());
    const struct {
        std::string name;
        std::string key;
    } cases[] = {
        {"BACKUP.EXE", "backup.exe"},
        // バックアップ: the trail bytes 'o', 'b', 'N', 'A' stay.
        {"\x83\x6F\x83\x62\x83\x4E\x83\x41\x83\x62\x83\x76.EXE",
         "\x83\x6F\x83\x62\x83\x4E\x83\x41\x83\x62\x83\x76.exe"},
        {"\x82\x60\x82\x61\x82\x62.exe", "\x82\x81\x82\x82\x82\x83.exe"},  // ＡＢＣ: ａｂｃ
        {"\x83\x9F\x83\xB6", "\x83\xBF\x83\xD6"},                          // ΑΩ: αω
        {"\x84\x40\x84\x4F\x84\x60", "\x84\x70\x84\x80\x84\x91"},          // АОЯ: аоя
        {"\x95\x5C\x8E\xA6.EXE", "\x95\x5C\x8E\xA6.exe"},                  // 表示
        {Times("\x83\x41", 16), Times("\x83\x41", 16)},                    // 16 characters
        {Times("\x83\x41", 40), Times("\x83\x41", 31)},                    // cut to 31
        // Appended: GCC 12 takes `"A" + text` for an overlapping copy (-Wrestrict).
        {std::string("A").append(Times("\x83\x41", 40)),
         std::string("a").append(Times("\x83\x41", 30))},
    };
    for (const auto& c : cases) EXPECT_EQ(Key(text, c.name), c.key) << c.name;
}

TEST(NameKey, Utf8NamesFoldByUnicodeAndCountCharacters) {
    FakeText text(NarrowCharset::Utf8());
    const struct {
        std::string name;
        std::string key;
    } cases[] = {
        {"ÄPFEL.EXE", "äpfel.exe"},
        {"ПРОГРАММА", "программа"},
        {"ＡＢＣ.exe", "ａｂｃ.exe"},
        {Times("Ä", 31), Times("ä", 31)},
        {Times("Ä", 40), Times("ä", 31)},
        {Times("表", 40), Times("表", 31)},  // 93 bytes: 31 characters, not 31 bytes
        {Times("\xC8\xBA", 31), Times("\xE2\xB1\xA5", 31)},  // grows to 93 bytes
    };
    for (const auto& c : cases) EXPECT_EQ(Key(text, c.name), c.key) << c.name;
}

TEST(NameKey, ACommandNameCutTo15BytesStandsForTheNamesItBegins) {
    FakeText text(NarrowCharset::Utf8());
    // The kernel keeps the first 15 bytes of the name a program was started as.
    const auto cut = [](const std::string& name) { return name.substr(0, 15); };
    const struct {
        std::string command;
        std::string listed;
        bool stands;
    } cases[] = {
        {"rsync", "rsync", true},
        {"RSYNC", "rsync", true},
        {"rsync", "rsync.sh", false},
        {"Äpfel", "äpfel", true},
        {cut("Äpfel-Ölmühle-Nacht.sh"), "äpfel-ölmühle-nacht.sh", true},  // cut between
        {cut("Äpfel-Ölmühle-Nacht.sh"), "äpfel-ölmüxle-nacht.sh", false},
        {cut("ÄpfelÖlmühlÄcht.sh"), "äpfelölmühlächt.sh", true},  // cut inside the second Ä
        {cut("ÄpfelÖlmühlÄcht.sh"), "äpfelölmühl", false},        // nothing for that Ä
        {cut("ÄpfelÖlmühlÄcht.sh"), "äpfelölmühlxcht.sh", true},  // its other byte is unknown
        {cut("abcdefghijklmnopq"), "abcdefghijklmno", true},      // exactly the cut
        {cut("abcdefghijklmnop"), "abcdefghijklmnop", true},      // one character beyond it
        {cut("abcdefghijklmnopq"), "abcdefghijklmn", false},
        {cut("abcdefghijklmnopq"), "ABCDEFGHIJKLMNOPQRS", false},  // a listed key is folded
        {cut("ABCDEFGHIJKLMNOPQRS"), "abcdefghijklmnopqrs", true},
        {"", "", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CutNameStandsFor(text, c.command.c_str(), 15, c.listed.c_str()), c.stands)
            << c.command << " / " << c.listed;
    }
}

TEST(NameKey, AShiftJisNameCutInsideACharacterStandsForItsWholeName) {
    FakeText text(NarrowCharset::ShiftJis());
    const std::string name = "AB" + Times("\x83\x41", 10);  // 22 bytes
    const std::string command = name.substr(0, 15);         // ends on a lead byte
    const std::string whole = "ab" + Times("\x83\x41", 10);
    const std::string shorter = "ab" + Times("\x83\x41", 6);
    EXPECT_TRUE(CutNameStandsFor(text, command.c_str(), 15, whole.c_str()));
    EXPECT_FALSE(CutNameStandsFor(text, command.c_str(), 15, shorter.c_str()));
}
