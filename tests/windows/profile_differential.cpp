// The settings reader against the system's own profile calls: generated files (random sections,
// keys, values, encodings, line ends and stray bytes) are read by GetPrivateProfileStringA and
// GetPrivateProfileIntA and by Win32Profile, value by value. Where the two differ, the difference
// must be one of those the reader is built to make:
//   utf8      a file without a byte-order mark that is valid UTF-8 is read as UTF-8, where the
//             system reads the ANSI code page: our value equals the system's on the same file
//             with a UTF-8 mark in front;
//   integer   a text that is no decimal number within 32 bits reads the default, where the system
//             reads 0, wraps the number, or takes a 0x, 0o or 0b prefix;
//   undecoded bytes that are no character, or a character the ANSI code page lacks, in the key's
//             own line: the line is marked, named by the check and holds the service.
// Any other difference fails the run, with the seed and file that replay it.
// Usage: profile_differential DIR [SEED [COUNT]]
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "platform/win32/profile.h"

namespace {

using Random = std::mt19937_64;

int Pick(Random& random, int count) {
    return static_cast<int>(random() % static_cast<uint64_t>(count));
}
bool Chance(Random& random, int percent) { return Pick(random, 100) < percent; }

const wchar_t* const kKeyNames[] = {
    L"Logging",    L"ShutdownTime", L"ShutdownDay", L"ShudownRange", L"StartTime",
    L"ProcName00", L"procname01",   L"HOSTNAME00",  L"HostName07",   L"ShutdownDays",
    L"Key",        L"名前",         L"表示",        L"Two Words",    L"a.b",
};
const wchar_t* const kSections[] = {
    L"[Settings]",   L"[settings]", L"[ Settings ]", L"[Other]",           L"[Settings",
    L"[Settings]x]", L"[表示]",     L"[]",           L"[Settings] ; note",
};
const wchar_t* const kValues[] = {
    L"2200",
    L"-5",
    L"+7",
    L"0x1F",
    L"22:00",
    L"12abc",
    L"4294967297",
    L"2147483648",
    L"-2147483648",
    L"007",
    L"",
    L"backup.exe",
    L"バックアップ.exe",
    L"月-金",
    L"表示ソ能",
    L"a=b",
    L"x ; note",
    L"\"quoted\"",
    L"'single'",
    L"\"open",
    L"a]b",
    L"한국",
    L"x\x1Ay",
    L"ｶﾀｶﾅ",
    L"C:\\Tools\\表.exe",
    L"  spaced  ",
    L"-",
    L"abc",
    L"１２",
    L"\x3000x",
};
const wchar_t* const kBlanks[] = {L"", L" ", L"\t", L"  ", L"\x1A", L"\f", L"\v"};
const char* const kLineEnds[] = {"\n", "\r\n", "\r"};

enum class Encoding { Utf8, Utf8Marked, Utf16Le, Utf16Be, Ansi };
const char* const kEncodingNames[] = {"UTF-8", "UTF-8 marked", "UTF-16 LE", "UTF-16 BE", "ANSI"};

struct GeneratedFile {
    std::vector<std::wstring> lines;
    std::vector<std::string> lineEnds;
    Encoding encoding = Encoding::Utf8;
    std::vector<std::wstring> keys;  // every key name written, to be asked for
};

GeneratedFile Generate(Random& random) {
    GeneratedFile file;
    file.encoding = static_cast<Encoding>(Pick(random, 5));
    const int count = 1 + Pick(random, 14);
    const int lineEndKind = Pick(random, 4);  // one kind for the file, or mixed (3)
    for (int i = 0; i < count; ++i) {
        std::wstring line = kBlanks[Pick(random, 7)];
        const int kind = Pick(random, 10);
        if (kind == 0) {
            line += kSections[Pick(random, sizeof kSections / sizeof *kSections)];
        } else if (kind == 1) {
            line += L"; comment";
        } else if (kind == 2) {
            // A line without '='.
            line += kKeyNames[Pick(random, sizeof kKeyNames / sizeof *kKeyNames)];
        } else if (kind == 3) {
            line += L"";
        } else {
            const std::wstring key = kKeyNames[Pick(random, sizeof kKeyNames / sizeof *kKeyNames)];
            file.keys.push_back(key);
            line += key;
            line += kBlanks[Pick(random, 7)];
            line += L"=";
            line += kBlanks[Pick(random, 7)];
            line += kValues[Pick(random, sizeof kValues / sizeof *kValues)];
            if (Chance(random, 15)) line += kValues[Pick(random, sizeof kValues / sizeof *kValues)];
            line += kBlanks[Pick(random, 7)];
        }
        if (i == 0 && Chance(random, 70)) line = L"[Settings]";
        file.lines.push_back(line);
        file.lineEnds.push_back(kLineEnds[lineEndKind < 3 ? lineEndKind : Pick(random, 3)]);
    }
    return file;
}

std::string Narrow(const std::wstring& text, UINT codePage) {
    if (text.empty()) return "";
    const int size = ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()),
                                           nullptr, 0, nullptr, nullptr);
    std::string out(static_cast<size_t>(size), '\0');
    ::WideCharToMultiByte(codePage, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                          nullptr, nullptr);
    return out;
}

std::string Encode(const std::wstring& text, Encoding encoding) {
    switch (encoding) {
    case Encoding::Utf8:
    case Encoding::Utf8Marked: return Narrow(text, CP_UTF8);
    case Encoding::Ansi: return Narrow(text, CP_ACP);
    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
        std::string out;
        for (const wchar_t c : text) {
            const char low = static_cast<char>(c & 0xFF);
            const char high = static_cast<char>(c >> 8);
            if (encoding == Encoding::Utf16Le)
                out += low, out += high;
            else
                out += high, out += low;
        }
        return out;
    }
    }
    return "";
}

// The file's bytes, with a few stray bytes (or code units, in UTF-16) now and then.
std::string Bytes(const GeneratedFile& file, Random& random) {
    std::string bytes;
    if (file.encoding == Encoding::Utf8Marked) bytes = "\xEF\xBB\xBF";
    if (file.encoding == Encoding::Utf16Le) bytes = "\xFF\xFE";
    if (file.encoding == Encoding::Utf16Be) bytes = "\xFE\xFF";
    const size_t start = bytes.size();
    const bool wide = file.encoding == Encoding::Utf16Le || file.encoding == Encoding::Utf16Be;
    for (size_t i = 0; i < file.lines.size(); ++i) {
        std::wstring end;
        for (const char c : file.lineEnds[i]) end += static_cast<wchar_t>(c);
        bytes += Encode(file.lines[i] + end, file.encoding);
    }
    if (Chance(random, 25)) {
        static const char kStray[] = {'\0', '\x80', '\xFF', '\xA0', '\xFD', '\x81', '\xE0', '\x1A'};
        const int strays = 1 + Pick(random, 3);
        for (int s = 0; s < strays && bytes.size() > start; ++s) {
            size_t at =
                start + static_cast<size_t>(Pick(random, static_cast<int>(bytes.size() - start)));
            if (wide) at -= (at - start) % 2;
            std::string stray(1, kStray[Pick(random, 8)]);
            if (wide) stray += Chance(random, 50) ? '\0' : '\xD8';  // a NUL or a lone surrogate
            bytes.insert(at, stray);
        }
    }
    return bytes;
}

bool WriteBytes(const std::string& path, const std::string& bytes) {
    FILE* out = std::fopen(path.c_str(), "wb");
    if (out == nullptr) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
    return std::fclose(out) == 0 && ok;
}

bool IsValidUtf8WithHighBytes(const std::string& bytes) {
    bool high = false;
    for (const char c : bytes) high = high || static_cast<unsigned char>(c) >= 0x80;
    return high && ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(),
                                         static_cast<int>(bytes.size()), nullptr, 0) > 0;
}

// How our reader reads an integer's text: a decimal number within the signed 32-bit range (sign
// and digits up to the first non-digit), a 0 followed by a base prefix that the system takes
// ("0x1F", "0o7", "0b1": ours reads 0), or no number (ours reads the default).
enum class IntegerText { Decimal, Prefixed, NoNumber };

IntegerText ReadsAs(const std::string& text) {
    size_t i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) negative = text[i++] == '-';
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return IntegerText::NoNumber;
    uint64_t value = 0;
    size_t digits = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i, ++digits) {
        value = value * 10 + static_cast<uint64_t>(text[i] - '0');
        if (value > (negative ? 2147483648ull : 2147483647ull)) return IntegerText::NoNumber;
    }
    const char next = i < text.size() ? text[i] : '\0';
    if (digits == 1 && value == 0 &&
        (next == 'x' || next == 'X' || next == 'o' || next == 'O' || next == 'b' || next == 'B'))
        return IntegerText::Prefixed;
    return IntegerText::Decimal;
}

// The line that gives `key` in the first section of its name, as our reader took it.
struct KeyLine : ProfileLineSink {
    KeyLine(const char* section_, const std::string& key_) : section(section_), key(key_) {}
    void Line(const ProfileLine& line) override {
        if (line.kind == ProfileLine::Section) {
            if (inFirst) done = true;
            inFirst = !done && !seen && lstrcmpiA(line.name, section.c_str()) == 0;
            seen = seen || inFirst;
            return;
        }
        if (!done && inFirst && !found && lstrcmpiA(line.name, key.c_str()) == 0) {
            found = true;
            undecodable = line.undecodable;
        }
    }
    std::string section;
    std::string key;
    bool inFirst = false, seen = false, done = false, found = false, undecodable = false;
};

struct Tally {
    long comparisons = 0;
    long utf8 = 0;
    long integer = 0;
    long undecoded = 0;
};

constexpr DWORD kBufferSize = 512;

bool CompareKey(Win32Profile& ours, const std::string& path, const std::string& twin,
                bool readAsUtf8, const char* section, const std::string& key, Tally& tally,
                std::string& why) {
    char system[kBufferSize];
    char mine[kBufferSize];
    const char* fallback = "<none>";
    ::GetPrivateProfileStringA(section, key.c_str(), fallback, system, kBufferSize, path.c_str());
    ours.GetString(section, key.c_str(), fallback, mine, kBufferSize, path.c_str());
    const int32_t systemInt =
        static_cast<int32_t>(::GetPrivateProfileIntA(section, key.c_str(), -77, path.c_str()));
    const int32_t mineInt = ours.GetInt(section, key.c_str(), -77, path.c_str());
    ++tally.comparisons;
    std::string expected = system;
    int32_t expectedInt = systemInt;
    if (readAsUtf8) {
        char marked[kBufferSize];
        ::GetPrivateProfileStringA(section, key.c_str(), fallback, marked, kBufferSize,
                                   twin.c_str());
        expectedInt =
            static_cast<int32_t>(::GetPrivateProfileIntA(section, key.c_str(), -77, twin.c_str()));
        if (expected != marked) ++tally.utf8;
        expected = marked;
    }
    if (expected != mine) {
        KeyLine line(section, key);
        ProfileEncoding encoding;
        ours.ReadLines(path.c_str(), line, encoding);
        if (line.found && line.undecodable) {
            ++tally.undecoded;
            return true;
        }
        why = "text of [" + std::string(section) + "] " + key + ": system \"" + expected +
              "\", ours \"" + mine + "\"";
        return false;
    }
    if (expectedInt != mineInt) {
        const IntegerText text = ReadsAs(expected);
        if (expected != fallback && ((text == IntegerText::NoNumber && mineInt == -77) ||
                                     (text == IntegerText::Prefixed && mineInt == 0))) {
            ++tally.integer;
            return true;
        }
        why = "integer of [" + std::string(section) + "] " + key + " (\"" + expected +
              "\"): system " + std::to_string(expectedInt) + ", ours " + std::to_string(mineInt);
        return false;
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: profile_differential DIR [SEED [COUNT]]\n");
        return 2;
    }
    const std::string dir = argv[1];
    const uint64_t seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 20261224;
    const long count = argc > 3 ? std::strtol(argv[3], nullptr, 10) : 1000;
    std::printf("seed %llu, %ld files, code page %u\n", static_cast<unsigned long long>(seed),
                count, ::GetACP());
    Random random(seed);
    Win32Profile ours;
    Tally tally;
    for (long n = 0; n < count; ++n) {
        const GeneratedFile file = Generate(random);
        const std::string bytes = Bytes(file, random);
        const std::string path = dir + "\\f" + std::to_string(n) + ".ini";
        const std::string twin = dir + "\\f" + std::to_string(n) + "-marked.ini";
        const bool readAsUtf8 =
            file.encoding != Encoding::Utf8Marked && file.encoding != Encoding::Utf16Le &&
            file.encoding != Encoding::Utf16Be && IsValidUtf8WithHighBytes(bytes);
        if (!WriteBytes(path, bytes) || (readAsUtf8 && !WriteBytes(twin, "\xEF\xBB\xBF" + bytes))) {
            std::printf("FAIL: cannot write %s\n", path.c_str());
            return 1;
        }
        std::vector<std::string> keys = {"Absent", "Logging", "ShutdownTime"};
        for (const std::wstring& key : file.keys) keys.push_back(Narrow(key, CP_ACP));
        for (const char* section : {"Settings", "Other"}) {
            for (const std::string& key : keys) {
                std::string why;
                if (CompareKey(ours, path, twin, readAsUtf8, section, key, tally, why)) continue;
                std::printf("FAIL: seed %llu, file %ld (%s, %s): %s\n",
                            static_cast<unsigned long long>(seed), n,
                            kEncodingNames[static_cast<int>(file.encoding)], path.c_str(),
                            why.c_str());
                return 1;
            }
        }
        ::DeleteFileA(path.c_str());
        if (readAsUtf8) ::DeleteFileA(twin.c_str());
    }
    std::printf(
        "PASS: %ld files, %ld keys compared; listed differences: utf8 %ld, integer %ld, "
        "undecoded %ld\n",
        count, tally.comparisons, tally.utf8, tally.integer, tally.undecoded);
    return 0;
}
