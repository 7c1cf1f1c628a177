// The Windows command line split into arguments, as the process probe sees a Windows process's
// arguments: the program name without escapes, later arguments with quotes and backslashes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/win32/command_line_split.h"

namespace {

// Collects what the splitter hands over. Each argument arrives as a pointer and a length and is
// copied at once into its own string. The scratch buffer is exactly as long as the line, with no
// byte to spare for a NUL.
std::vector<std::string> Split(const std::string& line, size_t keep = 100) {
    std::vector<std::string> arguments;
    std::string scratch(line.size(), '?');
    SplitCommandLine(line.data(), line.size(), scratch.data(), [&](const char* a, size_t n) {
        arguments.emplace_back(a, n);
        // Tested after the append, so the argument that reaches `keep` is still stored and then
        // ends the split.
        return arguments.size() < keep;
    });
    return arguments;
}

TEST(CommandLineSplit, ArgumentsFollowTheStartUpCodesRules) {
    struct Case {
        const char* what;
        std::string line;
        std::vector<std::string> arguments;
    };
    // The first word follows its own rule: in `"C:\a\" x` the quote after the backslash closes the
    // name, where in a later argument it would be literal. For those, three backslashes and a
    // quote give one backslash and a literal quote, so the next blank still splits; four give two
    // backslashes and an opening quote, so the blank is kept.
    const Case cases[] = {
        {"plain words",
         R"(C:\Tools\Borg.exe -x C:\jobs\n.py)",
         {R"(C:\Tools\Borg.exe)", "-x", R"(C:\jobs\n.py)"}},
        {"quoted names with blanks",
         R"("C:\Program Files\py.exe" "C:\night jobs\N.py" run)",
         {R"(C:\Program Files\py.exe)", R"(C:\night jobs\N.py)", "run"}},
        {"a program name keeps its backslashes before a quote", R"("C:\a\" x)", {R"(C:\a\)", "x"}},
        {"2n + 1 backslashes before a quote give n and a literal quote",
         R"(a \\\"b c)",
         {"a", R"(\"b)", "c"}},
        {"2n backslashes before a quote give n, the quote opens",
         R"(a \\\\"b c" d)",
         {"a", R"(\\b c)", "d"}},
        {"backslashes not before a quote stand for themselves", R"(a b\\c\)", {"a", R"(b\\c\)"}},
        {"two quotes inside quotes give one", R"(a "x""y")", {"a", R"(x"y)"}},
        {"blanks and tabs between and after arguments", "a \t b  ", {"a", "b"}},
        {"an empty quoted argument", R"(a "" b)", {"a", "", "b"}},
        {"a program name alone", "prog", {"prog"}},
        {"an unclosed quote runs to the end", R"(a "b c)", {"a", "b c"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Split(c.line), c.arguments);
    }
}

TEST(CommandLineSplit, StopsWhenTheReceiverSaysSo) {
    EXPECT_EQ(Split("a b c d", 2), (std::vector<std::string>{"a", "b"}));
}

}  // namespace
