// ASCII case: the letters A to Z and a to z, and nothing else, whatever the charset. Settings
// names, weekday names, unit names and registrar words are compared this way; a byte beyond
// ASCII (a lead or trail byte of a wider character) is never changed.
#pragma once

#include <cstddef>
#include <string>

constexpr char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// `text` with its ASCII letters in lower case.
std::string LowerAscii(std::string text);

// True when the `length` bytes at `a` are the text `b`, ignoring ASCII case.
bool EqualIgnoringAsciiCase(const char* a, size_t length, const char* b);
