// Byte scans a whole character at a time, in both narrow charsets: Shift-JIS (whose trail bytes
// include '\\' and the ASCII letters) and UTF-8.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "text/char_scan.h"
#include "text/narrow_charset.h"

namespace {

// One text in both charsets: the same characters as Shift-JIS bytes and as UTF-8.
struct Pair {
    std::string shiftJis;
    std::string utf8;
};

// 表, ソ and 能 end in 0x5C in Shift-JIS; ア and ク end in 'A' and 'N'.
const Pair kHyou = {"\x95\x5C", "表"};
const Pair kSo = {"\x83\x5C", "ソ"};
const Pair kNou = {"\x94\x5C", "能"};
const Pair kA = {"\x83\x41", "ア"};
const Pair kKu = {"\x83\x4E", "ク"};

// Both encodings grow in step, so the result stays one text in two spellings. An empty list gives
// a pair of empty strings.
Pair Join(std::initializer_list<Pair> parts) {
    Pair joined;
    for (const Pair& p : parts) {
        joined.shiftJis += p.shiftJis;
        joined.utf8 += p.utf8;
    }
    return joined;
}
Pair Ascii(const char* text) { return {text, text}; }
Pair Repeat(const Pair& p, int times) {
    Pair r;
    for (int i = 0; i < times; ++i) r = Join({r, p});
    return r;
}

// The parameter picks the charset: true for UTF-8, false for Shift-JIS. charset() and In() both go
// by it, so a test states its expectation once, in characters, and compares bytes of the matching
// encoding.
class CharScan : public ::testing::TestWithParam<bool> {
protected:
    bool utf8() const { return GetParam(); }
    NarrowCharset charset() const {
        return utf8() ? NarrowCharset::Utf8() : NarrowCharset::ShiftJis();
    }
    // Returns a reference into the pair, so a pointer taken from it with c_str() lasts only as
    // long as that pair does.
    const std::string& In(const Pair& p) const { return utf8() ? p.utf8 : p.shiftJis; }
};

}  // namespace

// The same counts must hold in both charsets although the sizes differ: fifteen ク and an "x" are
// 31 bytes in Shift-JIS and 46 in UTF-8, yet 16 characters in each.
TEST_P(CharScan, CountsCharactersNotBytes) {
    const struct {
        Pair text;
        size_t chars;
    } cases[] = {
        {Ascii(""), 0},
        {Ascii("backup.exe"), 10},
        {Join({kHyou, kSo, kNou, Ascii(".exe")}), 7},
        {Join({Repeat(kKu, 15), Ascii("x")}), 16},  // 31 bytes of Shift-JIS
        {Repeat(kA, 16), 16},                       // 32 bytes of Shift-JIS
    };
    for (const auto& c : cases) EXPECT_EQ(CountChars(charset(), In(c.text).c_str()), c.chars);
}

TEST_P(CharScan, CutsAfterWholeCharacters) {
    const struct {
        Pair text;
        size_t maxChars;
        Pair kept;
        bool cut;
    } cases[] = {
        {Ascii("backup.exe"), 31, Ascii("backup.exe"), false},
        {Ascii("backup.exe"), 6, Ascii("backup"), true},
        {Repeat(kA, 16), 31, Repeat(kA, 16), false},
        {Repeat(kSo, 40), 31, Repeat(kSo, 31), true},
        {Join({Ascii("a"), Repeat(kHyou, 31)}), 31, Join({Ascii("a"), Repeat(kHyou, 30)}), true},
        {Ascii(""), 0, Ascii(""), false},
    };
    for (const auto& c : cases) {
        // A copy, because CutToChars shortens the text in place while the case's own bytes are
        // still needed for the BytesOfChars check below.
        std::string text = In(c.text);
        EXPECT_EQ(CutToChars(charset(), text.data(), c.maxChars), c.cut) << In(c.text);
        EXPECT_STREQ(text.c_str(), In(c.kept).c_str());
        // BytesOfChars measures the uncut text and must agree with the cut. For "a" and 31 表 with
        // a limit of 31, the kept part is 1 + 30 * 2 = 61 bytes in Shift-JIS and 1 + 30 * 3 = 91
        // in UTF-8.
        EXPECT_EQ(BytesOfChars(charset(), In(c.text).c_str(), c.maxChars), In(c.kept).size());
    }
}

TEST_P(CharScan, ByteLimitsEndOnACharacterBoundary) {
    const Pair text = Join({Ascii("a"), Repeat(kNou, 20)});
    const size_t width = In(kNou).size();
    for (size_t limit = 0; limit <= In(text).size(); ++limit) {
        const size_t bytes = BytesWithin(charset(), In(text).c_str(), limit);
        // The leading "a" puts the wide characters at odd offsets: one byte for it, then as many
        // full widths as fit in the rest. With a limit of 6, Shift-JIS keeps 1 + 5 / 2 * 2 = 5
        // bytes and UTF-8 keeps 1 + 5 / 3 * 3 = 4.
        const size_t whole = limit == 0 ? 0 : 1 + (limit - 1) / width * width;
        EXPECT_EQ(bytes, whole) << limit;
        char out[128];
        // CopyWithin takes the size of the buffer, terminating NUL included, hence limit + 1; a
        // limit of 0 leaves room for the NUL alone and gives an empty text. The longest text is 61
        // bytes, well inside the 128.
        CopyWithin(charset(), out, limit + 1, In(text).c_str());
        EXPECT_EQ(std::string(out), In(text).substr(0, whole));
    }
}

TEST_P(CharScan, ACharacterCutShortByTheEndIsNotWhole) {
    const Pair text = Join({Ascii("a"), kHyou, kSo});
    const std::string& bytes = In(text);
    for (size_t length = 0; length <= bytes.size(); ++length) {
        const std::string cut = bytes.substr(0, length);
        const size_t width = In(kHyou).size();
        // Here the text itself ends early instead of a limit being given. Cut to 3 bytes,
        // Shift-JIS has "a" and a full 表, so 3 are whole; UTF-8 has "a" and two of three bytes, so
        // only 1 is.
        const size_t whole = length == 0 ? 0 : 1 + (length - 1) / width * width;
        EXPECT_EQ(BytesOfWholeChars(charset(), cut.c_str()), whole) << length;
    }
}

// A scan by single bytes would take the 0x5C inside ソ for a separator and return "fix.py" for the
// Shift-JIS path ending in "ソfix.py". A path without a separator is its own base name, and one
// that ends in a separator has an empty one.
TEST_P(CharScan, BaseNamesFollowTheLastSeparatorThatIsACharacter) {
    const struct {
        Pair path;
        Pair base;
    } cases[] = {
        {Ascii("C:\\Tools\\backup.exe"), Ascii("backup.exe")},
        {Ascii("/usr/bin/rsync"), Ascii("rsync")},
        {Ascii("rsync"), Ascii("rsync")},
        {Ascii("dir\\"), Ascii("")},
        {Join({kHyou, Ascii(".exe")}), Join({kHyou, Ascii(".exe")})},
        {Join({Ascii("C:\\"), kSo, Ascii("\\"), kNou, Ascii(".exe")}), Join({kNou, Ascii(".exe")})},
        {Join({Ascii("C:\\jobs\\"), kSo, Ascii("fix.py")}), Join({kSo, Ascii("fix.py")})},
        {Join({kSo, kHyou, kNou}), Join({kSo, kHyou, kNou})},
    };
    for (const auto& c : cases) {
        const char* path = In(c.path).c_str();
        EXPECT_STREQ(AfterLastOf(charset(), path, "\\/"), In(c.base).c_str()) << path;
    }
}

INSTANTIATE_TEST_SUITE_P(BothCharsets, CharScan, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Utf8" : "ShiftJis"; });

// A length of 0 means the end of the text. A byte that starts no valid character counts as 1, so a
// scan still moves forward and does not step over the NUL.
TEST(NarrowCharset, CharacterLengthsNeverPassTheEnd) {
    const NarrowCharset shiftJis = NarrowCharset::ShiftJis();
    const NarrowCharset utf8 = NarrowCharset::Utf8();
    const struct {
        const NarrowCharset& charset;
        const char* text;
        size_t length;
    } cases[] = {
        {shiftJis, "", 0},         {shiftJis, "\x95\x5C", 2},
        {shiftJis, "\x95", 1},      // a lead byte at the end
        {shiftJis, "\xA0\x5C", 1},  // 0xA0-0xDF: single bytes
        {shiftJis, "\xDF\x5C", 1}, {shiftJis, "\xE0\x40", 2},
        {shiftJis, "\xFC\x40", 2}, {shiftJis, "\xFD\x40", 1},
        {shiftJis, "\x80\x40", 1}, {utf8, "\xC3\xA4", 2},
        {utf8, "\xE8\xA1\xA8", 3}, {utf8, "\xF0\x9F\x98\x80", 4},
        {utf8, "\xE8\xA1", 1},  // cut short
        {utf8, "\xC0\x80", 1},  // overlong
        {utf8, "\x95\x5C", 1},  // Shift-JIS bytes are no UTF-8
    };
    for (const auto& c : cases) EXPECT_EQ(c.charset.CharLength(c.text), c.length) << c.text;
    const NarrowCharset single = NarrowCharset::SingleByte();
    for (int byte = 1; byte < 256; ++byte) {
        // The 0x5C after each byte would be a trail byte in Shift-JIS, for example after 0x95; a
        // single-byte charset must not join the two. Byte 0 is left out because it ends the text.
        const char text[3] = {static_cast<char>(byte), '\x5C', '\0'};
        EXPECT_EQ(single.CharLength(text), 1u);
    }
}
