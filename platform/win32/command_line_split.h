// SplitCommandLine: a Windows command line split into its arguments by the rules of the C
// runtime's start-up code. The program name runs to its closing quote when it begins with one,
// else to the first blank, with no escapes. A later argument ends at a blank outside quotes;
// 2n backslashes before a quote give n and the quote opens or closes a quoted part, 2n + 1 give
// n and a literal quote; two quotes inside a quoted part give one; other backslashes stand for
// themselves. Text work only, for characters of any width.
#pragma once

#include <cstddef>

namespace command_line {

template <typename Char>
bool IsBlank(Char c) {
    return c == Char(' ') || c == Char('\t');
}

template <typename Char>
size_t ProgramName(const Char*& at, const Char* end, Char* argument) {
    size_t length = 0;
    if (at < end && *at == Char('"')) {
        for (++at; at < end && *at != Char('"'); ++at) argument[length++] = *at;
        if (at < end) ++at;
    } else {
        for (; at < end && !IsBlank(*at); ++at) argument[length++] = *at;
    }
    return length;
}

template <typename Char>
size_t NextArgument(const Char*& at, const Char* end, Char* argument) {
    size_t length = 0;
    bool quoted = false;
    while (at < end && (quoted || !IsBlank(*at))) {
        if (*at == Char('\\')) {
            size_t slashes = 0;
            for (; at < end && *at == Char('\\'); ++at) ++slashes;
            const bool beforeQuote = at < end && *at == Char('"');
            for (size_t i = 0; i < (beforeQuote ? slashes / 2 : slashes); ++i)
                argument[length++] = Char('\\');
            if (beforeQuote && slashes % 2 == 1) argument[length++] = *at++;
        } else if (*at == Char('"')) {
            if (quoted && at + 1 < end && at[1] == Char('"')) {
                argument[length++] = Char('"');
                at += 2;
            } else {
                quoted = !quoted;
                ++at;
            }
        } else {
            argument[length++] = *at++;
        }
    }
    return length;
}

}  // namespace command_line

// Calls emit(argument, length) for each argument of the `length` characters at `line` in
// order, the program name first, until emit returns false. `scratch` holds `length` characters.
template <typename Char, typename Emit>
void SplitCommandLine(const Char* line, size_t length, Char* scratch, Emit emit) {
    const Char* at = line;
    const Char* end = line + length;
    if (!emit(scratch, command_line::ProgramName(at, end, scratch))) return;
    for (;;) {
        while (at < end && command_line::IsBlank(*at)) ++at;
        if (at == end) return;
        if (!emit(scratch, command_line::NextArgument(at, end, scratch))) return;
    }
}
