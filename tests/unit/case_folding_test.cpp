// Unicode simple case folding: every code point against Unicode's own CaseFolding.txt (Debian's
// unicode-data), and whole UTF-8 texts in the scripts whose names users list.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "text/case_folding.h"
#include "text/narrow_charset.h"

namespace {

const char kCaseFolding[] = "/usr/share/unicode/CaseFolding.txt";

// The C and S rows of the file: code point to its simple folding; empty when it cannot be read.
std::vector<uint32_t> SimpleFoldings() {
    std::ifstream file(kCaseFolding);
    if (!file) return {};
    std::vector<uint32_t> folds(0x110000);
    for (uint32_t c = 0; c < folds.size(); ++c) folds[c] = c;
    std::string line;
    while (std::getline(file, line)) {
        line = line.substr(0, line.find('#'));
        std::istringstream fields(line);
        std::string code, status, mapping;
        if (!std::getline(fields, code, ';') || !std::getline(fields, status, ';') ||
            !std::getline(fields, mapping, ';'))
            continue;
        if (status.find('C') == std::string::npos && status.find('S') == std::string::npos)
            continue;
        folds[std::stoul(code, nullptr, 16)] = std::stoul(mapping, nullptr, 16);
    }
    return folds;
}

std::string Utf8(uint32_t codePoint) {
    char bytes[4];
    return std::string(bytes, EncodeUtf8(codePoint, bytes));
}

std::string Fold(const std::string& text, size_t size = 256) {
    std::vector<char> out(size);
    const size_t length = FoldUtf8(text.c_str(), out.data(), size);
    EXPECT_EQ(length, std::string(out.data()).size());
    return out.data();
}

}  // namespace

TEST(CaseFolding, EveryCodePointFoldsAsCaseFoldingTxtSays) {
    const std::vector<uint32_t> folds = SimpleFoldings();
    ASSERT_FALSE(folds.empty()) << kCaseFolding << " cannot be read: scripts/setup installs it";
    size_t folding = 0;
    for (uint32_t c = 0; c < folds.size(); ++c) {
        ASSERT_EQ(FoldCodePoint(c), folds[c]) << std::hex << "U+" << c;
        if (folds[c] != c) ++folding;
    }
    EXPECT_GT(folding, 1400u);  // the file was read whole, not just its first rows
    EXPECT_EQ(FoldCodePoint(0x110000), 0x110000u);
}

TEST(CaseFolding, EveryFoldingCodePointFoldsInsideAText) {
    const std::vector<uint32_t> folds = SimpleFoldings();
    ASSERT_FALSE(folds.empty());
    for (uint32_t c = 0x80; c < folds.size(); ++c) {
        if (folds[c] == c || (c >= 0xD800 && c <= 0xDFFF)) continue;
        // Built by appending: GCC 12 takes the insert of `"x" + text` for an overlapping copy in
        // an optimised build (-Wrestrict).
        ASSERT_EQ(Fold(std::string("x").append(Utf8(c)).append("Y")),
                  std::string("x").append(Utf8(folds[c])).append("y"))
            << std::hex << c;
    }
}

TEST(CaseFolding, NamesInOtherCasesFoldToOneForm) {
    struct Case {
        const char* text;
        const char* folded;
    };
    const Case cases[] = {
        {"NOTEPAD.EXE", "notepad.exe"},
        {"ÄPFEL.EXE", "äpfel.exe"},
        {"ПРОГРАММА.exe", "программа.exe"},
        {"ΑΡΧΕΙΟ.EXE", "αρχειο.exe"},
        {"ΣΟΦΟΣ", "σοφοσ"},            // final sigma: simple folding has one small sigma
        {"ＡＢＣ.exe", "ａｂｃ.exe"},  // full-width Latin
        {"\xE2\x84\xAA"
         "ELVIN",
         "kelvin"},                                // KELVIN SIGN folds to k: three bytes to one
        {"\xC8\xBA", "\xE2\xB1\xA5"},              // Ⱥ to ⱥ: two bytes to three
        {"バックアップ.exe", "バックアップ.exe"},  // no case
        {"ß", "ß"},                                // no simple folding: not "ss"
        {"\xC3", "\xC3"},                          // cut short: copied as it is
        {"\xE0\x81\x81"
         "A",
         "\xE0\x81\x81"
         "a"},  // an overlong 'A' is no 'A'
        {"\xED\xA0\x80"
         "A",
         "\xED\xA0\x80"
         "a"},  // a surrogate is copied
        {"\xFF"
         "Z",
         "\xFF"
         "z"},
    };
    for (const Case& c : cases) EXPECT_EQ(Fold(c.text), c.folded) << c.text;
}

TEST(CaseFolding, AFoldingThatDoesNotFitIsCutOnACharacterBoundary) {
    EXPECT_EQ(Fold("ÄÖÜ", 6), "äö");  // 6 bytes with the NUL: two characters of two bytes
    EXPECT_EQ(Fold("ÄÖÜ", 7), "äöü");
    EXPECT_EQ(Fold("\xC8\xBA\xC8\xBA", 6), "\xE2\xB1\xA5");  // the second ⱥ would not fit
    EXPECT_EQ(Fold("abc", 1), "");
}
