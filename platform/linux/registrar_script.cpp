// A small recursive-descent reader of the registrar script. A word is a run of non-blank
// characters, so "{" alone opens a block while "{34FD…}" is a key name.
#include "platform/linux/registrar_script.h"

#include "text/ascii_case.h"

namespace {

// Turns the script text into a tree of roots, keys and values in one forward pass. The lexer cuts
// words on demand and the parser keeps a single token of lookahead. Each parse step expects its
// first token already loaded and, on success, leaves the token that follows its own part. Nested
// braces recurse, so nesting depth is call depth. A failure at any level goes straight up as
// false, with no position or message.
struct Token {
    std::string text;
    bool quoted = false;
    bool end = false;
};

// Holds pointers into the caller's text without copying it, so the text must outlive the lexer.
class Lexer {
public:
    Lexer(const char* text, size_t length) : p_(text), end_(text + length) {}

    // False on an unterminated quote.
    bool Next(Token& token) {
        token = Token{};
        while (p_ < end_ && IsBlank(*p_)) ++p_;
        // A NUL ends the script just as the given length does. The position stays put, so further
        // calls keep returning the end token.
        if (p_ == end_ || *p_ == '\0') {
            token.end = true;
            return true;
        }
        // A quote opens a quoted token only at a token's start; in ab'c it is an ordinary
        // character of the word.
        if (*p_ == '\'') return Quoted(token);
        while (p_ < end_ && *p_ != '\0' && !IsBlank(*p_)) token.text += *p_++;
        return true;
    }

private:
    static bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
    bool Quoted(Token& token) {
        token.quoted = true;
        ++p_;
        // Blanks, line breaks and NULs are kept inside quotes; only the given length bounds this
        // loop.
        while (p_ < end_) {
            if (*p_ == '\'') {
                // 'it''s' yields it's: the doubled quote adds one quote and reading goes on, while
                // a single one closes the token.
                if (p_ + 1 < end_ && p_[1] == '\'') {
                    token.text += '\'';
                    p_ += 2;
                    continue;
                }
                ++p_;
                return true;
            }
            token.text += *p_++;
        }
        return false;
    }
    const char* p_;
    const char* end_;
};

// Compares exactly and refuses quoted tokens, so '{' in quotes can serve as a name.
bool Is(const Token& token, const char* word) {
    return !token.quoted && !token.end && token.text == word;
}

bool IsWord(const Token& token, const char* word) {
    if (token.quoted || token.end) return false;
    return EqualIgnoringAsciiCase(token.text.data(), token.text.size(), word);
}

bool RootOf(const Token& token, RegRoot& root) {
    if (IsWord(token, "HKCR") || IsWord(token, "HKEY_CLASSES_ROOT"))
        root = RegRoot::ClassesRoot;
    else if (IsWord(token, "HKLM") || IsWord(token, "HKEY_LOCAL_MACHINE"))
        root = RegRoot::LocalMachine;
    else
        return false;
    return true;
}

class Parser {
public:
    Parser(const char* text, size_t length) : lexer_(text, length) {}

    bool Script(std::vector<RegistrarRoot>& roots) {
        if (!Advance()) return false;
        while (!token_.end) {
            RegistrarRoot root;
            // The tests run left to right: root name, then the brace, then one step past it,
            // because Keys starts on the first entry.
            if (!RootOf(token_, root.root) || !Advance() || !Is(token_, "{") || !Advance())
                return false;
            // With false, Keys refuses val before it would use the null `values` pointer.
            if (!Keys(root.keys, false)) return false;
            roots.push_back(root);
        }
        return true;
    }

private:
    bool Advance() { return lexer_.Next(token_); }

    // Entries up to and past the closing brace; values only inside a key.
    bool Keys(std::vector<RegistrarKey>& keys, bool valuesAllowed,
              std::vector<RegistrarValue>* values = nullptr) {
        while (!Is(token_, "}")) {
            if (token_.end) return false;
            if (IsWord(token_, "val")) {
                if (!valuesAllowed) return false;
                RegistrarValue value;
                if (!Advance() || token_.end) return false;
                value.name = token_.text;
                if (!Advance() || !Assignment(value)) return false;
                values->push_back(value);
                continue;
            }
            RegistrarKey key;
            if (!Key(key)) return false;
            keys.push_back(key);
        }
        return Advance();  // past the closing brace
    }

    bool Key(RegistrarKey& key) {
        // One marker at most is read here. A key that is itself named NoRemove or ForceRemove must
        // be quoted.
        if (IsWord(token_, "NoRemove")) {
            key.noRemove = true;
            if (!Advance()) return false;
        } else if (IsWord(token_, "ForceRemove")) {
            key.forceRemove = true;
            if (!Advance()) return false;
        }
        if (token_.end || Is(token_, "{") || Is(token_, "}") || Is(token_, "=")) return false;
        key.name = token_.text;
        if (!Advance()) return false;
        if (Is(token_, "=")) {
            RegistrarValue value;
            if (!Assignment(value)) return false;
            key.values.push_back(value);
        }
        if (Is(token_, "{")) {
            if (!Advance()) return false;
            return Keys(key.subkeys, true, &key.values);
        }
        return true;
    }

    // "= s 'text'" or "= d number", from the '=' on; leaves the token after the data.
    bool Assignment(RegistrarValue& value) {
        if (!Is(token_, "=") || !Advance()) return false;
        // The kind is kept now because the next Advance overwrites token_.
        const bool number = IsWord(token_, "d");
        if (!number && !IsWord(token_, "s")) return false;
        if (!Advance() || token_.end) return false;
        if (number) {
            value.type = kRegDword;
            if (!Number(token_.text, value.number)) return false;
        } else {
            value.text = token_.text;
        }
        return Advance();
    }

    // A 32-bit number, decimal or 0x hexadecimal, all digits.
    static bool Number(const std::string& text, uint32_t& number) {
        // "0x" alone is too short to count as hexadecimal, so it is read as decimal and fails at
        // the x.
        const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        const uint64_t base = hex ? 16 : 10;
        if (text.empty() || text.size() > 10) return false;  // 4294967295, 0xFFFFFFFF
        uint64_t result = 0;
        for (size_t i = hex ? 2 : 0; i < text.size(); ++i) {
            const char c = text[i];
            // Starting at `base` marks the character as no digit until a range below matches.
            uint64_t digit = base;
            if (c >= '0' && c <= '9')
                digit = static_cast<uint64_t>(c - '0');
            else if (hex && c >= 'a' && c <= 'f')
                digit = static_cast<uint64_t>(c - 'a' + 10);
            else if (hex && c >= 'A' && c <= 'F')
                digit = static_cast<uint64_t>(c - 'A' + 10);
            if (digit >= base) return false;
            result = result * base + digit;
        }
        // Ten decimal digits can still be too large: 4294967296 passes the length test and is
        // refused here.
        if (result > 0xFFFFFFFFu) return false;
        number = static_cast<uint32_t>(result);
        return true;
    }

    Lexer lexer_;
    Token token_;
};

}  // namespace

bool ParseRegistrarScript(const char* text, size_t length, std::vector<RegistrarRoot>& roots) {
    Parser parser(text, length);
    return parser.Script(roots);
}
