// Reading logind's inhibitor list from busctl's text form, token by token: a quoted string is
// unescaped, any other token ends at a blank.
#include "platform/linux/inhibitors.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/linux/run_program.h"

namespace {

constexpr size_t kAnswerLimit = 256 * 1024;
constexpr int kFieldsPerEntry = 6;

int OctalDigit(char c) { return c >= '0' && c <= '7' ? c - '0' : -1; }

// One escape after a backslash at text[i]; advances i past it.
char Unescape(const std::string& text, size_t& i) {
    const char c = text[i++];
    switch (c) {
    case 'a': return '\a';
    case 'b': return '\b';
    case 'f': return '\f';
    case 'n': return '\n';
    case 'r': return '\r';
    case 't': return '\t';
    case 'v': return '\v';
    default: break;
    }
    if (OctalDigit(c) >= 0) {
        int value = OctalDigit(c);
        for (int n = 0; n < 2 && i < text.size() && OctalDigit(text[i]) >= 0; ++n)
            value = value * 8 + OctalDigit(text[i++]);
        return static_cast<char>(value);
    }
    return c;  // \\ \" \' and anything else stand for themselves
}

// The tokens of the answer; false when a quoted string is not closed.
bool Tokens(const std::string& text, std::vector<std::string>& tokens) {
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == ' ' || text[i] == '\n' || text[i] == '\t') {
            ++i;
            continue;
        }
        std::string token;
        if (text[i] == '"') {
            ++i;
            for (;;) {
                if (i >= text.size()) return false;
                const char c = text[i++];
                if (c == '"') break;
                token += (c == '\\' && i < text.size()) ? Unescape(text, i) : c;
            }
        } else {
            while (i < text.size() && text[i] != ' ' && text[i] != '\n' && text[i] != '\t')
                token += text[i++];
        }
        tokens.push_back(token);
    }
    return true;
}

bool ListsShutdown(const std::string& what) {
    size_t start = 0;
    for (;;) {
        const size_t colon = what.find(':', start);
        if (what.compare(start, colon == std::string::npos ? std::string::npos : colon - start,
                         "shutdown") == 0)
            return true;
        if (colon == std::string::npos) return false;
        start = colon + 1;
    }
}

void CopyCut(char* to, size_t size, const std::string& from) {
    const size_t length = from.size() < size - 1 ? from.size() : size - 1;
    std::memcpy(to, from.data(), length);
    to[length] = '\0';
}

}  // namespace

LockQuery FirstShutdownBlock(const std::string& answer, ShutdownLock& lock) {
    std::vector<std::string> tokens;
    if (!Tokens(answer, tokens) || tokens.size() < 2 || tokens[0] != "a(ssssuu)")
        return LockQuery::Unknown;
    char* end = nullptr;
    const unsigned long count = std::strtoul(tokens[1].c_str(), &end, 10);
    if (end == tokens[1].c_str() || *end != '\0' || tokens.size() != 2 + count * kFieldsPerEntry)
        return LockQuery::Unknown;
    for (size_t entry = 0; entry < count; ++entry) {
        const std::string* field = &tokens[2 + entry * kFieldsPerEntry];
        if (!ListsShutdown(field[0]) || field[3] != "block") continue;
        CopyCut(lock.who, sizeof lock.who, field[1]);
        CopyCut(lock.why, sizeof lock.why, field[2]);
        lock.pid = static_cast<uint32_t>(std::strtoul(field[5].c_str(), nullptr, 10));
        return LockQuery::Held;
    }
    return LockQuery::None;
}

LockQuery QueryLogindShutdownLock(ShutdownLock& lock) {
    const char* const argv[] = {"busctl",
                                "--timeout=5",
                                "call",
                                "org.freedesktop.login1",
                                "/org/freedesktop/login1",
                                "org.freedesktop.login1.Manager",
                                "ListInhibitors",
                                nullptr};
    std::string answer;
    const ProgramOutcome outcome = RunProgramOutput(argv, answer, kAnswerLimit, kQueryLimitMs);
    if (!Succeeded(outcome)) return LockQuery::Unknown;
    return FirstShutdownBlock(answer, lock);
}
